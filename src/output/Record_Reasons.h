#pragma once
// Records an output's result names, each with what happened to it.

#include <QString>
#include <QStringList>

#include <vector>

// The records a result names, counted from 1: "record 5", "records 2, 5", and "records 2,
// 5, ..." when more records than those named are concerned.
QString Record_Numbers(const QStringList& numbers, bool more);

// One record a result names, with its reason.
struct Record_Reason {
  int record = 0;  // counted from 0
  QString reason;
};

// The paragraph every output's result gives for the cards that went without a bound picture
// or barcode, each record with its own reason, the records counted from 0 in `first`
// (ascending) and shown from 1. Records of one reason stand together:
//   "<count> of <of> cards were <done> with an empty frame (records 1, 3, ...): <reason>"
// when the records named share one reason, else one line for each reason, in the order of
// its first record:
//   "<count> of <of> cards were <done> with an empty frame:
//    record 3: <reason>
//    records 5, 9: <reason>
//    and 4 more cards."
// ("..." after the numbers, or the last line, when there are more than those named).
QString Empty_Frame_Paragraph(int count, long long of, const std::vector<Record_Reason>& first,
                              const QString& done);

// The paragraph an output's result gives for the design's own pictures that give no picture
// (Unreadable_Design_Pictures: each with its reason), whose frames are empty on every card:
//   "A picture of the design cannot be read; its frame is empty on every card:
//    <file> cannot be read: <reason>."
// the first ten named, then how many more. "" when there are none.
QString Design_Pictures_Paragraph(const QStringList& pictures);
// The message with that paragraph after it (the paragraph alone for an empty message).
QString With_Design_Pictures(const QString& message, const QStringList& pictures);
