/*
 * Builds the plain-text messages a result shows: record numbers as a phrase, a paragraph grouping
 * records with an empty frame by reason, and a paragraph listing unreadable design pictures, which
 * With_Design_Pictures appends to a message.
 */
#include "output/Record_Reasons.h"

#include <QStringList>

QString Record_Numbers(const QStringList& numbers, bool more) {
  QStringList shown = numbers;
  // The marker counts in the size, so one number with more gives the plural: {"5"} with more is
  // "records 5, ...", and {"2", "5"} without is "records 2, 5".
  if (more) shown << QStringLiteral("...");
  return (shown.size() == 1 ? QStringLiteral("record ") : QStringLiteral("records ")) +
         shown.join(QStringLiteral(", "));
}

QString Empty_Frame_Paragraph(int count, long long of, const std::vector<Record_Reason>& first,
                              const QString& done) {
  // The reasons in the order of their first records, each with its records.
  QStringList reasons;
  QList<QStringList> numbers;
  for (const Record_Reason& record : first) {
    // Grouping keeps first-seen order: for records 0 "a", 2 "b", 4 "a", the reasons become [a, b]
    // with numbers [[1, 5], [3]].
    qsizetype k = reasons.indexOf(record.reason);
    if (k < 0) {
      k = reasons.size();
      reasons << record.reason;
      numbers << QStringList();
    }
    numbers[k] << QString::number(record.record + 1);
  }
  // These are cards counted but not named in `first`: a count of 5 with three named leaves 2,
  // shown as "..." on the one-line form or as "and 2 more cards." otherwise.
  const int more = count - int(first.size());
  const QString head = QStringLiteral("%1 of %2 cards were %3 with an empty frame")
                           .arg(count)
                           .arg(of)
                           .arg(done);
  if (reasons.size() <= 1)
    return head + QStringLiteral(" (%1): %2")
                      .arg(Record_Numbers(numbers.value(0), more > 0), reasons.value(0));
  QStringList lines{head + QLatin1Char(':')};
  for (qsizetype k = 0; k < reasons.size(); ++k)
    lines << QStringLiteral("%1: %2").arg(Record_Numbers(numbers[k], false), reasons[k]);
  if (more > 0)
    lines << (more == 1 ? QStringLiteral("and 1 more card.")
                        : QStringLiteral("and %1 more cards.").arg(more));
  return lines.join(QLatin1Char('\n'));
}

QString Design_Pictures_Paragraph(const QStringList& pictures) {
  if (pictures.isEmpty()) return {};
  constexpr int Named = 10;
  QString list = pictures.mid(0, Named).join(QLatin1Char('\n'));
  if (pictures.size() > Named)
    list += QStringLiteral("\n(and %1 more)").arg(pictures.size() - Named);
  // In the plural text the inner arg fills %1 with the count, so the outer arg fills %2 with the
  // list; in the singular text the outer arg fills %1.
  return (pictures.size() == 1
              ? QStringLiteral("A picture of the design cannot be read; its frame is empty on "
                               "every card:\n%1")
              : QStringLiteral("%1 pictures of the design cannot be read; their frames are "
                               "empty on every card:\n%2")
                    .arg(pictures.size()))
      .arg(list);
}

QString With_Design_Pictures(const QString& message, const QStringList& pictures) {
  const QString paragraph = Design_Pictures_Paragraph(pictures);
  if (paragraph.isEmpty()) return message;
  // A message of only whitespace is replaced rather than followed by a blank line.
  if (message.trimmed().isEmpty()) return paragraph;
  return message + QStringLiteral("\n\n") + paragraph;
}
