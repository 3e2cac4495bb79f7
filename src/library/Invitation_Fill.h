#pragma once
// Where the invitation wizard's answers go on the card's front: one text per given answer,
// stacked from the top down at fixed steps, each marked with its invitation control ID,
// then fitted into the card when the card does not hold them there.

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>

struct Invitation_Answers {
  QString title, to, message, date, time, venue, from, background;
  // The published answers (Invite_Title .. Invite_BG_IMG).
  static Invitation_Answers From_Globals();
};

struct Invitation_Text {
  QString control_ID;  // "PARTY_TITLE", "PARTY_TO", ...
  QString text;
  QRectF rect;              // points, from the card's top-left corner, y downwards
  double font_scale = 1.0;  // the text's font size is its usual size times this
};

// The texts in creation order (title, To, message, date or time, venue, From) at their
// usual places for a card card_width points wide. Every text is card_width - 80 wide, at
// least 1 point.
QList<Invitation_Text> Invitation_Texts(const Invitation_Answers& answers, float card_width);

// The height in points that text `index` takes when laid out `width` points wide with its
// font scaled by `font_scale`.
using Invitation_Text_Height = std::function<double(int index, double width, double font_scale)>;

// The texts of Invitation_Texts, each within the card and tall enough for its text:
// - across, the texts keep their places where the card is at least 160 points (about
//   56 mm) wide; on a narrower card the side margins shrink with it (the texts take half
//   its width or more);
// - down, a box grows where its text needs more height than its usual one, and the texts
//   keep their usual places when the card holds them there. Otherwise, in this order, the
//   stack moves up (the top margin down to 10 points), the gaps between the texts shrink
//   (to none), then the texts' fonts and boxes shrink together until they fit. Below the
//   last text the card keeps a margin as large as that top margin (a twentieth of the
//   card's height on a card under 200 points tall).
// A card too small to hold them even at a twentieth of their size gives each box a share of
// its height, and their texts are cut off.
QList<Invitation_Text> Fit_Invitation_Texts(const QList<Invitation_Text>& texts, QSizeF card,
                                            const Invitation_Text_Height& text_height);
