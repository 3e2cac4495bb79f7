// Where the invitation's answers go on the front of the card.

#include "library/Invitation_Fill.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The width of a 120 mm card in points: 120 × 2.834645… ≈ 340.157, the same factor as mm below.
constexpr float card_120mm = 340.15747f;

// Joins the texts' control IDs with single spaces, in list order, so a whole layout compares as
// one string; an empty list gives an empty string, as the "nothing" case expects.
QString ids(const QList<Invitation_Text>& texts) {
  QStringList out;
  for (const Invitation_Text& t : texts) out << t.control_ID;
  return out.join(QLatin1Char(' '));
}

// The expected tops show how a missing answer moves later boxes: without a title, the To, message
// and From boxes each sit 50 higher (90 to 40, 120 to 70, 250 to 200); without an addressee, the
// message and From sit 30 higher (120 to 90, 250 to 220).
TEST(Invitation_Fill, PlacesEachGivenAnswerAtItsStep) {
  const Invitation_Answers wizard{QStringLiteral("T"), QStringLiteral("Ann"), QStringLiteral("M"),
                                  {}, {}, {}, QStringLiteral("Bob"), QStringLiteral("/bg.png")};
  Invitation_Answers no_title = wizard;
  no_title.title.clear();
  Invitation_Answers no_to = wizard;
  no_to.to.clear();
  Invitation_Answers dated = wizard;
  dated.date = QStringLiteral("Friday, 1 May 2026");
  dated.time = QStringLiteral("7:30 PM");
  Invitation_Answers time_only = wizard;
  time_only.time = QStringLiteral("7:30 PM");
  Invitation_Answers venue = wizard;
  venue.venue = QStringLiteral("Hall");
  const struct {
    const char* name;
    Invitation_Answers answers;
    const char* ids;
    QList<QPointF> tops;
  } cases[] = {
      {"wizard's case", wizard, "PARTY_TITLE PARTY_TO PARTY_MSG PARTY_FROM",
       {{40, 40}, {30, 90}, {50, 120}, {40, 250}}},
      {"no title", no_title, "PARTY_TO PARTY_MSG PARTY_FROM", {{30, 40}, {50, 70}, {40, 200}}},
      {"no addressee", no_to, "PARTY_TITLE PARTY_MSG PARTY_FROM", {{40, 40}, {50, 90}, {40, 220}}},
      {"date and time", dated, "PARTY_TITLE PARTY_TO PARTY_MSG PARTY_DATE PARTY_FROM",
       {{40, 40}, {30, 90}, {50, 120}, {30, 200}, {40, 250}}},
      // After a time-only line the next slot starts 30 lower, as after a date line.
      {"time only", time_only, "PARTY_TITLE PARTY_TO PARTY_MSG PARTY_TIME PARTY_FROM",
       {{40, 40}, {30, 90}, {50, 120}, {30, 200}, {40, 250}}},
      {"venue", venue, "PARTY_TITLE PARTY_TO PARTY_MSG PARTY_VENUE PARTY_FROM",
       {{40, 40}, {30, 90}, {50, 120}, {30, 230}, {40, 300}}},
      {"nothing", Invitation_Answers{}, "", {}},
  };
  // Each case is laid out on the 120 mm card; the ID order and every box's top-left corner must
  // match, and every width is the card's width less 80.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QList<Invitation_Text> texts = Invitation_Texts(c.answers, card_120mm);
    EXPECT_EQ(ids(texts), QString::fromLatin1(c.ids));
    ASSERT_EQ(texts.size(), c.tops.size());
    for (int i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(texts[i].rect.topLeft(), c.tops[i]) << texts[i].control_ID.toStdString();
      EXPECT_FLOAT_EQ(float(texts[i].rect.width()), card_120mm - 80.0f);
    }
  }
}

// Shows how answers become text: the addressee gets "Dear … ,", date and time join with " at ",
// and venue and sender get a label line above them. Each slot has a fixed height here: 30, 20, 80,
// 20, 60 and 40.
TEST(Invitation_Fill, TextsAndHeights) {
  Invitation_Answers all{QStringLiteral("Party"), QStringLiteral("Ann"), QStringLiteral("Come!"),
                         QStringLiteral("Friday"), QStringLiteral("7:30 PM"),
                         QStringLiteral("Hall"), QStringLiteral("Bob"), {}};
  QList<Invitation_Text> texts = Invitation_Texts(all, card_120mm);
  ASSERT_EQ(texts.size(), 6);
  const QStringList expected = {QStringLiteral("Party"), QStringLiteral("Dear Ann,"),
                                QStringLiteral("Come!"), QStringLiteral("Friday at 7:30 PM"),
                                QStringLiteral("Venue:\nHall"), QStringLiteral("From:\nBob")};
  const QList<qreal> heights = {30, 20, 80, 20, 60, 40};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(texts[i].text, expected[i]);
    EXPECT_EQ(texts[i].rect.height(), heights[i]);
  }
  // With the date cleared, the fourth slot becomes PARTY_TIME and its text starts with "AT" in
  // capitals.
  all.date.clear();
  texts = Invitation_Texts(all, card_120mm);
  EXPECT_EQ(texts[3].control_ID, QStringLiteral("PARTY_TIME"));
  EXPECT_EQ(texts[3].text, QStringLiteral("AT 7:30 PM"));
}

// The width is the card's width less 80, but never below 1 point: 80, 50 and 0 all give 1, while
// 81.5 gives 1.5.
TEST(Invitation_Fill, NarrowCardsGiveTextsAPositiveWidth) {
  const Invitation_Answers title_only{QStringLiteral("T"), {}, {}, {}, {}, {}, {}, {}};
  for (float width : {80.0f, 50.0f, 0.0f}) {
    const QList<Invitation_Text> texts = Invitation_Texts(title_only, width);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].rect.width(), 1.0) << width;
  }
  EXPECT_FLOAT_EQ(float(Invitation_Texts(title_only, 81.5f)[0].rect.width()), 1.5f);
}

// A stand-in for the text layout: characters 7 points wide and lines 16 points tall at
// scale 1, wrapped at the width, each line feed starting a new line.
Invitation_Text_Height lines_of(const QList<Invitation_Text>& texts) {
  // The measure captures the texts by value and looks them up by index, so the fitted list must
  // keep the usual order. For example, "From:\nBob" at width 100 and scale 1 has two paragraphs of
  // 35 and 21 points, one line each: 2 × 16 = 32 points.
  return [texts](int index, double width, double scale) {
    double lines = 0;
    for (const QString& paragraph : texts[index].text.split(QLatin1Char('\n')))
      lines += std::max(1.0, std::ceil(paragraph.size() * 7 * scale / width));
    return lines * 16 * scale;
  };
}

// Points per millimetre, 72 / 25.4.
constexpr double mm = 2.834645669291;

// Checks what fitting must keep on any card: the same IDs and texts, every box inside the card
// with a positive width, tall enough for its measured text, below the one before it, and a font
// scale no larger than 1. Some cases also require unchanged fonts or unchanged boxes.
TEST(Invitation_Fill, EveryTextLiesWithinTheCardWhateverItsSize) {
  const Invitation_Answers wizard{QStringLiteral("Happy Diwali!"),
                                  QStringLiteral("Bob"),
                                  QStringLiteral("May the festival of lights brighten your days "
                                                 "with joy, health and prosperity."),
                                  {},
                                  {},
                                  {},
                                  QStringLiteral("Ann"),
                                  {}};
  Invitation_Answers all = wizard;
  all.date = QStringLiteral("Friday, 1 May 2026");
  all.time = QStringLiteral("7:30 PM");
  all.venue = QStringLiteral("The Town Hall");
  Invitation_Answers long_message = wizard;
  long_message.message = QString(250, QLatin1Char('w'));
  const Invitation_Answers from_only{{}, {}, {}, {}, {}, {}, QStringLiteral("Ann"), {}};
  const struct {
    const char* name;
    Invitation_Answers answers;
    QSizeF card_mm;
    bool usual_places;  // the card holds the texts where they usually go
    bool fonts_kept;
  } cases[] = {
      {"120 x 120", wizard, {120, 120}, true, true},
      {"wide and tall", all, {300, 200}, true, true},
      {"120 x 80 (the wizard's short card)", wizard, {120, 80}, false, true},
      {"120 x 80, every answer", all, {120, 80}, false, false},
      {"credit card", wizard, {85.598, 54.102}, false, false},
      {"credit card upright", all, {54.102, 85.598}, false, false},
      {"long and low", wizard, {200, 30}, false, false},
      {"narrow and tall", wizard, {20, 150}, false, false},
      {"a long message on a large card", long_message, {120, 120}, false, true},
      {"a long message on a small card", long_message, {40, 30}, false, false},
      {"the sender alone on a small card", from_only, {30, 20}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QSizeF card(c.card_mm.width() * mm, c.card_mm.height() * mm);
    // The usual layout is built for the card's width alone; fitting then takes the card's height
    // into account.
    const QList<Invitation_Text> usual = Invitation_Texts(c.answers, float(card.width()));
    const Invitation_Text_Height measure = lines_of(usual);
    const QList<Invitation_Text> texts = Fit_Invitation_Texts(usual, card, measure);
    ASSERT_EQ(ids(texts), ids(usual));
    const QRectF inside(QPointF(0, 0), card);
    for (int i = 0; i < texts.size(); ++i) {
      const Invitation_Text& t = texts[i];
      SCOPED_TRACE(t.control_ID.toStdString());
      EXPECT_EQ(t.text, usual[i].text);
      EXPECT_TRUE(inside.contains(t.rect))
          << t.rect.x() << ", " << t.rect.y() << ", " << t.rect.width() << " x " << t.rect.height();
      EXPECT_GT(t.rect.width(), 0);
      // The box holds its whole text at the font it is given.
      EXPECT_LE(measure(i, t.rect.width(), t.font_scale), t.rect.height() + 1e-6);
      if (i > 0) {  // in order
        EXPECT_GE(t.rect.top(), texts[i - 1].rect.bottom() - 1e-6);
      }
      EXPECT_LE(t.font_scale, 1.0);
      if (c.fonts_kept) {
        EXPECT_EQ(t.font_scale, 1.0);
      }
      if (c.usual_places) {
        EXPECT_EQ(t.rect, usual[i].rect);
      }
    }
    // Below the last text the card keeps the margin the stack keeps above the first.
    EXPECT_GE(card.height() - texts.last().rect.bottom(),
              std::min({texts.first().rect.top(), 10.0, card.height() / 20}) - 1e-6);
    // Cards 60 mm or wider keep each text's left edge, even when boxes move up or shrink.
    if (!c.usual_places && c.card_mm.width() >= 60) {
      // Across, the texts keep their places on a card wide enough.
      for (int i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i].rect.left(), usual[i].rect.left());
    }
  }
}

TEST(Invitation_Fill, AShortCardMovesTheStackUpBeforeItShrinksAnything) {
  const Invitation_Answers wizard{QStringLiteral("Happy Diwali!"),
                                  QStringLiteral("Bob"),
                                  QStringLiteral("Joy"),
                                  {},
                                  {},
                                  {},
                                  QStringLiteral("Ann"),
                                  {}};
  const QList<Invitation_Text> usual = Invitation_Texts(wizard, card_120mm);
  const Invitation_Text_Height measure = lines_of(usual);
  // Usual: title 40..70, To 90..110, message 120..200, From 250..290. A card 270 points tall
  // takes the whole stack 30 points higher, gaps and all: below the sender it keeps the
  // margin of 10 points the title keeps above it.
  QList<Invitation_Text> texts = Fit_Invitation_Texts(usual, QSizeF(card_120mm, 270), measure);
  // With a 270-point card, the usual bottom of 290 moves to 260, leaving 10 below; the title moves
  // from 40 to 10.
  for (int i = 0; i < texts.size(); ++i) {
    EXPECT_DOUBLE_EQ(texts[i].rect.top(), usual[i].rect.top() - 30);
    EXPECT_EQ(texts[i].rect.height(), usual[i].rect.height());
  }
  // 200 points: the top margin is down to 10 (and so is the bottom one), then the gaps (20,
  // 10 and 50) shrink alike.
  texts = Fit_Invitation_Texts(usual, QSizeF(card_120mm, 200), measure);
  // The boxes total 30 + 20 + 80 + 40 = 170 and the gaps 20 + 10 + 50 = 80. A 200-point card with
  // 10-point margins leaves 10 for the gaps, so each gap keeps 10 / 80 = 0.125 of its size. The
  // expected tops are then 10, 42.5, 63.75 and 150, with the sender ending at 190.
  const double spread = (200.0 - 10 - 10 - 170) / 80;
  const QList<double> tops = {10, 10 + 30 + 20 * spread, 10 + 50 + 30 * spread,
                              10 + 130 + 80 * spread};
  for (int i = 0; i < texts.size(); ++i) {
    EXPECT_NEAR(texts[i].rect.top(), tops[i], 1e-9);
    EXPECT_EQ(texts[i].font_scale, 1.0);
  }
  // 150 points: no gaps left, so the fonts and boxes shrink.
  texts = Fit_Invitation_Texts(usual, QSizeF(card_120mm, 150), measure);
  // Only after the gaps are used up does the font scale drop, and here it stays between 0.75 and
  // 1.
  EXPECT_LT(texts[0].font_scale, 1.0);
  EXPECT_GT(texts[0].font_scale, 0.75);
  // A twentieth of 150 is 7.5, so the stack ends near 142.5.
  EXPECT_NEAR(texts.last().rect.bottom(), 150 - 7.5, 0.5);  // a twentieth of the card below
  // No gaps are left: each box starts where the previous one ends.
  for (int i = 1; i < texts.size(); ++i)
    EXPECT_NEAR(texts[i].rect.top(), texts[i - 1].rect.bottom(), 1e-9);
}

}  // namespace
