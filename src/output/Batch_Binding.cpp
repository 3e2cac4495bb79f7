#include "output/Batch_Binding.h"

#include "model/Sized_Picture_Reader.h"

#include "barcode/Barcode_Designer.h"
#include "model/CRDBarcode.h"
#include "model/CRDImage.h"
#include "model/CRDText.h"
#include "model/Common_Functions.h"
#include "model/Shared_Design_State.h"
#include "platform/Bounded_File.h"
#include "series/Data_Series_Store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QSet>

#include <algorithm>
#include <cmath>

bool Takes_Batch_Values(const CRDGraphic& graphic) {
  return dynamic_cast<const CRDText*>(&graphic) || dynamic_cast<const CRDImage*>(&graphic) ||
         dynamic_cast<const CRDBarcode*>(&graphic);
}

bool Side_Uses_Source(const Graphic_List& side, int source) {
  return std::any_of(side.begin(), side.end(), [source](const std::shared_ptr<CRDGraphic>& g) {
    return g && Takes_Batch_Values(*g) && g->data_source_type == source;
  });
}

void Batch_Values::Recount() {
  series_rows = 0;
  if (use_series)
    for (const QString& name : counted_series)
      if (const auto found = series.constFind(name); found != series.cend())
        series_rows = std::max(series_rows, int(found->size()));
  sheet_rows = use_sheet ? int(sheet.size()) : 0;
  total = std::max(series_rows, sheet_rows);
}

bool Takes_Record_Values(const CRDGraphic& graphic) {
  return (graphic.data_source_type == Source_Series && !graphic.batch_list_name.isEmpty()) ||
         graphic.data_source_type == Source_Sheet;
}

bool Batch_Values::Value_For(const CRDGraphic& graphic, int record, QString* value) const {
  // "Series" chosen but no series named: nothing to take, the object keeps its own content.
  if (graphic.data_source_type == Source_Series && use_series &&
      !graphic.batch_list_name.isEmpty()) {
    const auto found = series.constFind(graphic.batch_list_name);
    *value = found != series.cend() && record >= 0 && record < found->size()
                 ? found->at(record)
                 : QString();
    return true;
  }
  if (graphic.data_source_type == Source_Sheet && use_sheet) {
    *value = record < sheet_rows ? Sheet_Value(sheet, record, graphic.excel_col_indx) : QString();
    return true;
  }
  return false;
}

namespace {

// How an output's refusal names an object bound to a series: its kind, what it shows now
// (a text's first line, a picture's file) and its side.
QString Bound_Object_Name(const CRDGraphic& graphic, const QString& side) {
  const QString kind = graphic.className();
  QString shown;
  if (kind == QLatin1String("CRDText") && graphic._Text_contents) {
    shown = graphic._Text_contents->string().section(u'\n', 0, 0).trimmed();
    if (shown.size() > 40) shown = shown.left(39) + QChar(0x2026);
  } else if (kind == QLatin1String("CRDImage")) {
    // A frame that shows the sample picture (or none) has no picture of its own to name.
    const QFileInfo file(graphic._file_path);
    const bool sample =
        file.fileName() == QLatin1String("no.png") &&
        (!file.isFile() || (!Resource_Path.isEmpty() &&
                            file.absolutePath() == QFileInfo(Resource_Path).absoluteFilePath()));
    if (graphic._file_path.isEmpty() || sample)
      return QStringLiteral("a picture frame with no picture on the %1").arg(side);
    shown = file.fileName();
  }
  const QString what = kind == QLatin1String("CRDText")    ? QStringLiteral("text")
                       : kind == QLatin1String("CRDImage") ? QStringLiteral("picture")
                                                           : QStringLiteral("barcode");
  if (shown.isEmpty()) return QStringLiteral("a %1 on the %2").arg(what, side);
  return QStringLiteral("the %1 \"%2\" on the %3").arg(what, shown, side);
}

// Where an object lies on its card, for objects whose names alike: ", 35 mm from the left
// and 14 mm from the top" (millimetres, to a tenth).
QString Place_On_Card(const CRDGraphic& graphic) {
  auto mm = [](double points) {
    return QString::number(std::round(points * 0.3527777777778 * 10) / 10);
  };
  const QRectF bounds = graphic.bounds();
  return QStringLiteral(", %1 mm from the left and %2 mm from the top")
      .arg(mm(bounds.left()), mm(bounds.top()));
}

}  // namespace

QString Batch_Values::Unusable_Series_Refusal() const {
  if (unusable_series.isEmpty()) return {};
  return unusable_series.join(QStringLiteral("\n\n")) +
         QStringLiteral(
             "\n\nPut the series back or mend it, or give these objects another "
             "series or the source \"Manual\", then try again.");
}

Batch_Values Batch_Check(const Graphic_List& front, const Graphic_List& back, bool two_sided,
                         const Data_Table_Rows& sheet) {
  Batch_Values values;
  // Series: each series a bound graphic names is read once.
  values.use_series = Side_Uses_Source(front, Source_Series) ||
                      (two_sided && Side_Uses_Source(back, Source_Series));
  if (values.use_series) {
    // Why a series gives no values (missing, or cannot be read), in the order met.
    QHash<QString, QString> unusable;
    QStringList unusable_order;
    QSet<QString> looked_up;
    auto bound_to_series = [](const std::shared_ptr<CRDGraphic>& g) {
      return g && Takes_Batch_Values(*g) && g->data_source_type == Source_Series;
    };
    auto load = [&](const Graphic_List& side, bool counted) {
      for (const auto& g : side) {
        if (!bound_to_series(g)) continue;
        const QString& name = g->batch_list_name;
        if (counted) values.counted_series.insert(name);
        if (looked_up.contains(name)) continue;
        looked_up.insert(name);
        QString why;
        if (auto records = Series_Output_Records(name, &why))
          values.series.insert(name, *records);
        else if (!name.isEmpty())  // "Series" chosen, but no series yet: nothing was meant
          why = QStringLiteral(
              "there is no such series: it was deleted or renamed, or it is "
              "on the computer where the design was made.");
        if (!why.isEmpty()) {
          unusable.insert(name, why);
          unusable_order << name;
        }
      }
    };
    load(front, true);
    load(back, two_sided);
    // Named with the objects bound to them on the sides in play: the back of a card with a
    // front only is never drawn.
    // Objects whose names alike are told apart by their place on the card.
    struct Bound_Object {
      QString name;
      const CRDGraphic* graphic;
    };
    QHash<QString, QList<Bound_Object>> objects;
    auto name_objects = [&](const Graphic_List& side, const QString& which) {
      for (const auto& g : side)
        if (bound_to_series(g) && unusable.contains(g->batch_list_name))
          objects[g->batch_list_name].push_back({Bound_Object_Name(*g, which), g.get()});
    };
    name_objects(front, QStringLiteral("front"));
    if (two_sided) name_objects(back, QStringLiteral("back"));
    for (const QString& name : unusable_order) {
      if (!objects.contains(name)) continue;
      const QList<Bound_Object>& bound = objects[name];
      QStringList names;
      bool placed = false;
      for (const Bound_Object& object : bound) {
        const auto alike = std::count_if(bound.begin(), bound.end(), [&](const Bound_Object& other) {
          return other.name == object.name;
        });
        placed = placed || alike > 1;
        names << (alike > 1 ? object.name + Place_On_Card(*object.graphic) : object.name);
      }
      values.unusable_series << QStringLiteral(
                                    "The Batch Processing Series \"%1\" gives no "
                                    "values: %2\nBound to it: %3.")
                                    .arg(name, unusable.value(name),
                                         names.join(placed ? QStringLiteral("; ")
                                                           : QStringLiteral(", ")));
    }
  }
  values.use_sheet =
      Side_Uses_Source(front, Source_Sheet) || (two_sided && Side_Uses_Source(back, Source_Sheet));
  if (values.use_sheet) values.sheet = sheet;
  values.Recount();
  if (values.series_rows == 0) values.use_series = false;
  if (values.sheet_rows == 0) values.use_sheet = false;
  values.Recount();
  return values;
}

namespace {
QString entry_key(const QString& path, QSize at) {
  QString key = path + QLatin1Char('\n');
  if (at.isValid()) key += QString::number(at.width()) + QLatin1Char('x') + QString::number(at.height());
  return key;
}
}  // namespace

Picture Picture_File_Cache::Picture_Of(const QString& path, QSize at, QString* why,
                                       bool* given_up) {
  const QFileInfo file(path);
  const qint64 size = file.size();
  const QDateTime modified = file.lastModified();
  const QString key = entry_key(path, at);
  auto kept = [&](Picture* picture) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = entries_.constFind(key);
    if (found == entries_.cend() || found->size != size || found->modified != modified)
      return false;
    *picture = found->picture;
    return true;
  };
  Picture picture;
  // One reading of a file at a size at a time: a thread that asks for a picture being read
  // waits for it and takes the one kept, so that every card shows the same picture (and a
  // printer gets it once), however many workers ask at once.
  {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      const auto found = entries_.constFind(key);
      if (found != entries_.cend() && found->size == size && found->modified == modified)
        return found->picture;
      if (!in_flight_.contains(key)) break;
      ++waiting_for_reading_;
      {
        const Picture_Reading_Budget::Waiting_For_A_Reading waits(reading_);
        read_.wait(lock);
      }
      --waiting_for_reading_;
    }
    in_flight_.insert(key);
  }
  struct Reading_Done {
    Picture_File_Cache& cache;
    const QString& key;
    ~Reading_Done() {
      {
        std::lock_guard<std::mutex> lock(cache.mutex_);
        cache.in_flight_.remove(key);
      }
      cache.read_.notify_all();
    }
  } done{*this, key};
  Sized_Picture_Reader reader(path);
  // The reading holds its share of the budget until its picture is kept: a thread that
  // waited for the budget to read the same file finds the picture then, and reads nothing.
  const Picture_Reading_Hold hold(reading_, reader.Reading_Pixels(at.isValid() ? at : reader.size()));
  if (!hold.held()) {  // the wait gave up: nothing read
    if (given_up) *given_up = true;
    return picture;
  }
  // Read meanwhile by another thread while this one waited for the budget.
  if (kept(&picture)) return picture;
  picture = reader.Read(at.isValid() ? at : reader.size());
  ++decodes_;
  if (picture.isNull() && why) *why = reader.error();
  const qsizetype picture_bytes = picture.image().sizeInBytes();
  if (picture.isNull() || !file.exists() || picture_bytes > max_bytes_) return picture;
  std::lock_guard<std::mutex> lock(mutex_);
  if (const auto found = entries_.constFind(key); found != entries_.cend()) {
    // Read meanwhile by another thread, or the file changed: the newest reading stays.
    bytes_ -= found->picture.image().sizeInBytes();
    order_.removeOne(key);
    entries_.remove(key);
  }
  while (bytes_ + picture_bytes > max_bytes_ && !order_.isEmpty())
    bytes_ -= entries_.take(order_.dequeue()).picture.image().sizeInBytes();
  entries_.insert(key, {size, modified, picture});
  order_.enqueue(key);
  bytes_ += picture_bytes;
  return picture;
}

QSize Picture_File_Cache::Size_Of(const QString& path) {
  const QFileInfo file(path);
  const qint64 size = file.size();
  const QDateTime modified = file.lastModified();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = headers_.constFind(path);
    if (found != headers_.cend() && found->size == size && found->modified == modified)
      return found->picture;
  }
  const QSize picture = Sized_Picture_Reader(path).size();
  if (!picture.isValid() || !file.exists()) return picture;
  std::lock_guard<std::mutex> lock(mutex_);
  // A header is a few bytes: those of the last few thousand files met are kept.
  if (headers_.size() >= 4096) headers_.clear();
  headers_.insert(path, {size, modified, picture});
  return picture;
}

int Picture_File_Cache::Waiting_For_Readings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_for_reading_;
}

qsizetype Picture_File_Cache::bytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytes_;
}

QSize Frame_Picture_Pixels(const CRDImage& image, QSize picture, double dpi, double* pixel_scale,
                           Frame_Fit fit) {
  if (pixel_scale) *pixel_scale = 1;
  if (!picture.isValid() || picture.isEmpty()) return {};
  const QRectF bounds = image.bounds();
  auto frame_pixels = [dpi](double points) {
    const double pixels = std::ceil(std::abs(points) * dpi / 72 - 1e-9);
    return std::isfinite(pixels) ? std::max(1.0, pixels) : 1e18;  // no bound: the whole picture
  };
  const double fw = frame_pixels(bounds.width()), fh = frame_pixels(bounds.height());
  const double w = picture.width(), h = picture.height();
  const double degrees = std::trunc(double(image.rotate_image));
  const int turn = std::isfinite(degrees) ? int(std::fmod(degrees, 360.0)) : 0;
  const bool filtered = (std::isfinite(image.blr_val) && image.blr_val >= 0.5f) ||
                        (std::isfinite(image.srp_val) && image.srp_val != 0);
  if (turn % 90 == 0 && !filtered) {
    // Stretched into the frame: each way on its own.
    const bool across = turn % 180 != 0;
    return QSize(int(std::min(w, across ? fh : fw)), int(std::min(h, across ? fw : fh)));
  }
  const double radians = turn * M_PI / 180;
  const double c = std::abs(std::cos(radians)), s = std::abs(std::sin(radians));
  const double across = fw / (w * c + h * s), down = fh / (w * s + h * c);
  const bool fill = fit == Frame_Fit::Fill;
  const double scale = std::min(1.0, fill ? std::max(across, down) : std::min(across, down));
  // Filling rounds up; staying within rounds down, so that no way passes the frame's pixels.
  auto round = [fill](double pixels) {
    return fill ? std::ceil(pixels - 1e-9) : std::floor(pixels + 1e-9);
  };
  const QSize at(std::clamp(int(round(w * scale)), 1, picture.width()),
                 std::clamp(int(round(h * scale)), 1, picture.height()));
  if (pixel_scale) *pixel_scale = double(at.width()) / picture.width();
  return at;
}

QString Binding_Report::Reason() const {
  if (!missing_picture.isEmpty()) {
    QString why = missing_reason.trimmed();
    while (why.endsWith(u'.')) why.chop(1);
    if (why.isEmpty()) return QStringLiteral("%1 cannot be read.").arg(missing_picture);
    // A reason that names the file itself ("<file> cannot be read: ...") stands alone.
    if (why.startsWith(QDir::toNativeSeparators(missing_picture) + QLatin1Char(' ')))
      return why + QLatin1Char('.');
    return QStringLiteral("%1 cannot be read: %2.").arg(missing_picture, why);
  }
  if (!picture_left_out.isEmpty()) return picture_left_out;
  if (!barcode_failure.isEmpty()) return barcode_failure;
  return barcode_not_encoded;
}

QString Picture_File_Failure(const QString& path) {
  Binding_Report report;
  report.missing_picture = path;
  if (!Picture::fromFile(path, Picture::Max_Pixels, nullptr, &report.missing_reason).isNull())
    return {};
  return report.Reason();
}

QStringList Unreadable_Design_Pictures(const std::vector<const Graphic_List*>& lists,
                                       const Batch_Values* values) {
  QStringList named, pictures;
  for (const Graphic_List* list : lists) {
    if (!list) continue;
    for (const auto& graphic : *list) {
      const auto* image = dynamic_cast<const CRDImage*>(graphic.get());
      if (!image || image->_file_path.isEmpty() || !image->_contents.isNull()) continue;
      QString value;
      if (values ? values->Value_For(*image, 0, &value) : Takes_Record_Values(*image)) continue;
      const QString path = Standardized_Path(image->_file_path);
      if (named.contains(path)) continue;
      named << path;
      // Read again for the reader's own reason: only pictures that gave none are.
      QString failure = Picture_File_Failure(path);
      if (failure.isEmpty()) {  // there again since: its frame is empty all the same
        Binding_Report report;
        report.missing_picture = path;
        failure = report.Reason();
      }
      pictures << failure;
    }
  }
  return pictures;
}

QString No_Barcode_Reason(const Barcode_Designer& designer, const QString& value) {
  const QString symbology = designer.barcodeTypePopup.titleOfSelectedItem();
  if (value.isEmpty()) return QStringLiteral("The %1 barcode has no value.").arg(symbology);
  // A value is named in full only while it is short enough to read in a message.
  constexpr int Shown = 60;
  const QString shown = value.size() > Shown ? value.left(Shown) + QChar(0x2026) : value;
  return QStringLiteral("The value \"%1\" cannot be encoded as %2.").arg(shown, symbology);
}

Picture Assign_Batch_Values(const Graphic_List& graphics, int record, const Batch_Values& values,
                            Barcode_Designer& designer, Picture_File_Cache* pictures,
                            Binding_Report* report, Record_Picture_Budget* budget,
                            qint64* held, double dpi, Frame_Fit fit) {
  // The record's pictures, in list order, within the pixels one card may hold; those past
  // them are not read. On a card picture each is read at its frame's pixels.
  const qint64 max_pixels =
      budget ? budget->max_pixels() : Graphic_Read_Budget::Default_Picture_Pixels;
  const bool sized = dpi > 0 && std::isfinite(dpi);
  struct Reading {
    QSize at;  // invalid: the whole picture
    double scale = 1;
  };
  QHash<const CRDGraphic*, Reading> readings;
  QSet<const CRDGraphic*> left_out;
  qint64 taken = 0;
  for (const auto& g : graphics) {
    QString value;
    auto* image = dynamic_cast<CRDImage*>(g.get());
    if (!image || !values.Value_For(*g, record, &value)) continue;
    value = Trim_Str(value);
    if (value.isEmpty()) continue;
    const QString path = Standardized_Path(value);
    const QSize size = pictures ? pictures->Size_Of(path) : Sized_Picture_Reader(path).size();
    const qint64 whole = size.isValid() ? qint64(size.width()) * size.height() : 0;
    if (!size.isValid()) {
      // A file that cannot be a picture is never read: said with its size and the reason.
      const Sized_Picture_Reader probe(path);
      if (probe.file_size().isValid()) {
        left_out.insert(g.get());
        if (report && report->picture_left_out.isEmpty())
          report->picture_left_out =
              QStringLiteral("%1 was left out: %2.").arg(path, probe.refusal());
        continue;
      }
    }
    Reading reading;
    if (sized) reading.at = Frame_Picture_Pixels(*image, size, dpi, &reading.scale, fit);
    const qint64 pixels =
        reading.at.isValid() ? qint64(reading.at.width()) * reading.at.height() : whole;
    if (pixels > max_pixels - taken) {
      left_out.insert(g.get());
      if (report && report->picture_left_out.isEmpty()) {
        const QString in_frame =
            reading.at.isValid() && reading.at != size
                ? QStringLiteral(", %1 x %2 in its frame on the card")
                      .arg(reading.at.width())
                      .arg(reading.at.height())
                : QString();
        report->picture_left_out =
            QStringLiteral("%1 (%2 x %3 pixels%4) was left out: the pictures of one card may "
                           "hold %5 million pixels together.")
                .arg(path, QString::number(size.width()), QString::number(size.height()),
                     in_frame, QString::number(double(max_pixels) / 1e6, 'g', 4));
      }
      continue;
    }
    readings.insert(g.get(), reading);
    taken += pixels;
  }
  // A wait that gave up (the run is ending) holds nothing, so gives nothing back, and reads
  // nothing: the record is given up.
  const bool took = budget && budget->Take(taken);
  if (held) *held = took ? taken : 0;
  bool given_up = budget && !took;
  if (given_up && report) report->given_up = true;

  Picture last_barcode;
  for (const auto& g : graphics) {
    if (!g || !Takes_Batch_Values(*g)) continue;
    QString value;
    if (!values.Value_For(*g, record, &value)) continue;
    value = Trim_Str(value);
    if (dynamic_cast<CRDText*>(g.get())) {
      g->Text_contents()->replaceCharacters(value);
    } else if (auto* image = dynamic_cast<CRDImage*>(g.get())) {
      if (left_out.contains(g.get()) || (given_up && !value.isEmpty())) {
        image->Set_Control_File_path(value);
        image->_contents = Picture();
        continue;
      }
      const Reading reading = readings.value(g.get());
      image->_pixel_scale = reading.scale;
      QString why;  // the reader's reason when it gives no picture
      if (pictures) {  // as CRDImage::setFilePath does, with the cache reading the file
        image->Set_Control_File_path(value);
        image->_contents = CRDImage::Capped_Picture(
            pictures->Picture_Of(Standardized_Path(value), reading.at, &why, &given_up));
        if (given_up) {  // the run stops: the rest of the record is not read either
          if (report) report->given_up = true;
          continue;
        }
      } else if (reading.at.isValid()) {
        image->Set_Control_File_path(value);
        Sized_Picture_Reader reader(Standardized_Path(value));
        image->_contents = CRDImage::Capped_Picture(reader.Read(reading.at));
        why = reader.error();
      } else {
        image->setFilePath(value);
      }
      // An empty value (a record past the end of its series) leaves the frame empty on
      // purpose; a path that gives no picture (missing, or damaged: the reader gives no
      // picture of a file it cannot decode whole) is named with the reader's reason.
      if (report && report->missing_picture.isEmpty() && !value.isEmpty() &&
          image->_contents.isNull()) {
        report->missing_picture = Standardized_Path(value);
        report->missing_reason = why;
      }
    } else {
      designer.Set_Barcode_Prop_To_Control(g);
      // The last record's picture is let go first: the designer paints this one in its raster.
      g->Set_Barcode_image(Picture());
      last_barcode = designer.Get_Image_From_Val(value, g->header_val, g->footer_val);
      g->Set_Barcode_image(last_barcode);
      // Without a picture its frame stays empty on the card (never the sample picture): the
      // report says why.
      if (report && report->barcode_failure.isEmpty())
        report->barcode_failure = designer.Drawing_Failure();
      if (report && last_barcode.isNull() && designer.Drawing_Failure().isEmpty() &&
          report->barcode_not_encoded.isEmpty())
        report->barcode_not_encoded = No_Barcode_Reason(designer, value);
    }
  }
  return last_barcode;
}
