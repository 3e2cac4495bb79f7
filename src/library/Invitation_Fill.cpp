#include "library/Invitation_Fill.h"

#include "model/Shared_Design_State.h"

#include <algorithm>
#include <cmath>

Invitation_Answers Invitation_Answers::From_Globals() {
  return {Invite_Title, Invite_To,    Invite_Message, Invite_Date,
          Invite_Time,  Invite_Venue, Invite_From,    Invite_BG_IMG};
}

QList<Invitation_Text> Invitation_Texts(const Invitation_Answers& a, float card_width) {
  // Positions are single precision, as the card's sizes are.
  const float w = std::max(card_width - 80.0f, 1.0f);
  float y = 40.0f;
  QList<Invitation_Text> out;
  const auto place = [&](const char* id, const QString& text, float x, float height) {
    out.append({QString::fromLatin1(id), text, QRectF(x, y, w, height)});
  };
  if (!a.title.isEmpty()) {
    place("PARTY_TITLE", a.title, 40.0f, 30.0f);
    y += 50.0f;
  }
  if (!a.to.isEmpty()) {
    place("PARTY_TO", QStringLiteral("Dear ") + a.to + QLatin1Char(','), 30.0f, 20.0f);
    y += 30.0f;
  }
  if (!a.message.isEmpty()) {
    place("PARTY_MSG", a.message, 50.0f, 80.0f);
    y += 80.0f;
  }
  // The date-or-time slot moves on by 30 whatever it holds.
  if (!a.date.isEmpty()) {
    QString text = a.date;
    if (!a.time.isEmpty()) text += QStringLiteral(" at ") + a.time;
    place("PARTY_DATE", text, 30.0f, 20.0f);
  } else if (!a.time.isEmpty()) {
    place("PARTY_TIME", QStringLiteral("AT ") + a.time, 30.0f, 20.0f);
  }
  y += 30.0f;
  if (!a.venue.isEmpty()) {
    place("PARTY_VENUE", QStringLiteral("Venue:\n") + a.venue, 30.0f, 60.0f);
    y += 70.0f;
  } else {
    y += 20.0f;
  }
  if (!a.from.isEmpty()) place("PARTY_FROM", QStringLiteral("From:\n") + a.from, 40.0f, 40.0f);
  return out;
}

namespace {

// Cards at least this wide keep the texts' usual places across.
constexpr double Full_Width = 160;
// The top margin a stack moved up keeps (less on a card under 200 points tall).
constexpr double Least_Top = 10;
// The smallest font scale tried.
constexpr double Least_Scale = 0.05;

}  // namespace

QList<Invitation_Text> Fit_Invitation_Texts(const QList<Invitation_Text>& texts, QSizeF card,
                                            const Invitation_Text_Height& text_height) {
  QList<Invitation_Text> out = texts;
  const qsizetype n = out.size();
  if (n == 0) return out;
  const double card_w = std::isfinite(card.width()) ? std::max(card.width(), 0.0) : 0.0;
  const double card_h = std::isfinite(card.height()) ? std::max(card.height(), 0.0) : 0.0;

  // Across: the usual places, or margins that shrink with a narrow card.
  const double across = std::min(1.0, card_w / Full_Width);
  if (across < 1.0) {
    for (Invitation_Text& t : out) {
      t.rect.moveLeft(t.rect.left() * across);
      t.rect.setWidth(std::max(card_w - 80.0 * across, 1.0));
    }
  }
  const double width = out.first().rect.width();

  // Down: the usual tops and heights, and the gaps before each text (the top margin first).
  QList<double> usual(n), gaps(n);
  for (qsizetype i = 0; i < n; ++i) {
    usual[i] = out[i].rect.height();
    gaps[i] =
        i == 0 ? out[i].rect.top() : std::max(0.0, out[i].rect.top() - out[i - 1].rect.bottom());
  }
  // The height text i needs at a font scale: its usual height scaled, or more for its text.
  const auto needs = [&](qsizetype i, double scale) {
    const double height = text_height ? text_height(int(i), width, scale) : 0.0;
    const double least = usual[i] * scale;
    return std::isfinite(height) ? std::max(least, height) : least;
  };
  QList<double> heights(n);
  double total = 0, between = 0;
  bool grown = false;
  for (qsizetype i = 0; i < n; ++i) {
    heights[i] = needs(i, 1.0);
    grown = grown || heights[i] > usual[i];
    total += heights[i];
    if (i > 0) between += gaps[i];
  }
  // The last text keeps the margin the first one keeps at the top at least: its descenders
  // never touch the card's edge.
  const double least_top = std::min({gaps[0], Least_Top, card_h / 20});
  const double floor = card_h - least_top;
  if (!grown && out.last().rect.bottom() <= floor) return out;  // the card holds them

  double top = gaps[0], spread = 1.0, scale = 1.0;
  if (top + total + between <= floor) {
    // Only grown boxes: the usual gaps below them.
  } else if (least_top + total + between <= floor) {
    top = floor - total - between;  // moved up
  } else if (least_top + total <= floor) {
    top = least_top;
    spread = between > 0 ? (floor - least_top - total) / between : 0.0;  // gaps shrunk
  } else {
    // The fonts and boxes shrink together: the largest scale at which they fit.
    top = least_top;
    spread = 0;
    const auto height_at = [&](double s, QList<double>* each) {
      double sum = 0;
      for (qsizetype i = 0; i < n; ++i) {
        const double h = needs(i, s);
        if (each) (*each)[i] = h;
        sum += h;
      }
      return sum;
    };
    const double room = floor - top;
    if (height_at(Least_Scale, &heights) > room) {
      // Too small even then: each box gets its share of the card's height.
      scale = Least_Scale;
      double sum = 0;
      for (double h : heights) sum += h;
      for (double& h : heights) h = sum > 0 ? h * room / sum : room / double(n);
    } else {
      double low = Least_Scale, high = 1.0;
      for (int step = 0; step < 24; ++step) {
        const double mid = (low + high) / 2;
        (height_at(mid, nullptr) <= room ? low : high) = mid;
      }
      scale = low;
      height_at(scale, &heights);
    }
  }

  double y = top;
  for (qsizetype i = 0; i < n; ++i) {
    if (i > 0) y += gaps[i] * spread;
    out[i].rect.setTop(y);
    out[i].rect.setHeight(heights[i]);
    out[i].font_scale = scale;
    y += heights[i];
  }
  // Rounding never leaves the last box in the bottom margin.
  const double over = out.last().rect.bottom() - floor;
  if (over > 0)
    for (Invitation_Text& t : out) t.rect.translate(0, -std::min(over, t.rect.top()));
  return out;
}
