#pragma once
// The printed sheet pages: one sheet of cards per page, cells placed by the sheet layout.
//
// A job is fixed when a print or preview starts: a copy of the layout, the design's front
// and back and, when a data series or spreadsheet binding is printed, a record source that
// makes record k's front or back (the record renderer, made once per job from a snapshot
// of the design). A print draws each card as a drawing (Card_Drawing: texts as text,
// barcodes as rectangles, pictures as pictures); the preview may show card pictures. Page p
// holds cards (p - 1) x rows x columns onwards, so any page can be painted at any time and
// as often as the print system asks (the preview repaints the whole document on every
// zoom). Without records every cell shows the design. Cells are never outlined on paper.
// Painting runs on one thread at a time: the preview's on the GUI thread, a print run's on
// its own.

#include "output/Card_Drawing.h"
#include "output/Record_Reasons.h"
#include "output/Record_Renderer.h"
#include "output/Sheet_Layout.h"

#include <QPageLayout>
#include <QStringList>

#include <functional>
#include <map>
#include <set>
#include <utility>

class QPainter;

struct Sheet_Job {
  Sheet_Layout layout;
  Card_Drawing front_image, back_image;  // the design as it is
  // Record k's side, null (with the reason when one is known) when it cannot be drawn; set
  // when a bound source is printed.
  std::function<Card_Drawing(int record, Card_Side side, QString* reason)> record_picture;
  int record_count = 0;  // records of the bound source (Total_Batch_Excel_Card)
};

// The record drawings of a preview of the job's layout. A preview keeps every sheet it
// shows, so every card: the pictures records bind are read at the resolution at which all
// the cards it shows (at most 50 sheets) hold no more than `max_pixels` of them together
// (Record_Renderer::Picture_DPI_Within), as a print run's drawings ahead do, never finer
// than a printer needs.
std::function<Card_Drawing(int record, Card_Side side, QString* reason)> Preview_Record_Pictures(
    std::shared_ptr<Record_Renderer> renderer, const Sheet_Layout& layout,
    qint64 max_pixels = Picture::Max_Pixels);

// The cards a preview of the layout shows (its cells on at most Preview_Sheet_Limit
// sheets), and the resolution Preview_Record_Pictures reads their pictures at.
qint64 Preview_Card_Count(const Sheet_Layout& layout);
double Preview_Picture_DPI(const Record_Renderer& renderer, const Sheet_Layout& layout,
                           qint64 max_pixels = Picture::Max_Pixels);

// The job of one card alone on a page (File > Print): the card at its own size, its top-left
// corner at the page's margins, on the page's paper in its orientation.
Sheet_Job One_Card_Job(Card_Drawing card, const QPageLayout& page);

class Sheet_Pages {
 public:
  explicit Sheet_Pages(Sheet_Job job);

  int Page_Count(bool preview, bool* cut = nullptr) const;
  // Paints sheet `page` (from 1) with one unit a point, the origin at the paper's top-left
  // corner. Cards that cannot be made or drawn are collected, not shown.
  void Paint_Page(QPainter& painter, int page);
  // "Record 3 (front): <why>" lines of the records that could not be drawn (10 kept at
  // most). A page painted again counts its cards once.
  const QStringList& Failures() const { return failures_; }
  int Failure_Count() const { return int(failed_.size()); }
  // The records whose cards were painted without a picture or barcode they bind
  // (Card_Drawing::Incomplete): how many, and the first ones (from 0, ascending, 10 at most)
  // each with its own reason.
  int Incomplete_Count() const { return int(incomplete_.size()); }
  std::vector<Record_Reason> Incomplete_Records() const;
  // The cards painted so far: the cells that received a card, counted once however often
  // their page is painted.
  long long Cards_Painted() const { return cards_painted_; }
  const Sheet_Job& job() const { return job_; }

 private:
  Card_Drawing Record_Picture(int record, Card_Side side);
  // Paints a card into its place (record -1: the design's).
  void paint_card(QPainter& painter, const Card_Drawing& card, const QRectF& place, int record,
                  Card_Side side);

  // Notes what a record's card lacks.
  void note_incomplete(int record, const Card_Drawing& card);

  Sheet_Job job_;
  QStringList failures_;
  std::set<std::pair<int, int>> failed_;  // (record, side) that could not be drawn
  std::map<int, QString> incomplete_;      // record -> why (kept for the first ones only)
  long long cards_painted_ = 0;
};

// The label drawn centred on a rectangle (sheet coordinates, flipped into the painter by
// the paper height ph): bold 11 point system font; red for messages, grey for card labels.
void Draw_Sheet_Label(QPainter& painter, const QRectF& rect, const QString& text, bool grey,
                      double paper_height);
