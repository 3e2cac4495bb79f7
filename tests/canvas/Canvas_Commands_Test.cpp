// The editing commands of the canvas: locks, the clipboard, undo with reselection,
// alignment, sizes, stacking, key moves, the print flag and menu validation.

#include "Canvas_Test_Support.h"

#include "model/CRDImage.h"
#include "model/CRDSignature.h"
#include "model/Graphic_Archive.h"
#include "model/Shape_Control.h"
#include "platform/Property_List.h"

#include <functional>

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include "support/Deadlock_Guard.h"

using namespace canvas_test;

namespace {

// The message the platform receives when a command refuses because a selected graphic is locked;
// the leading newline is part of it, since the message lists are compared exactly.
const QString Locked_Message = QStringLiteral("\nSelected control is locked.");

// Fixture that adds an emptied clipboard to the shared canvas setup, so no test sees data an
// earlier one copied.
class Canvas_Commands : public Canvas_Test {
 protected:
  // The clipboard is cleared after the base setup, because the lock test checks that the canvas
  // format is absent and the paste tests expect only what they put there.
  void SetUp() override {
    Canvas_Test::SetUp();
    QGuiApplication::clipboard()->clear();
  }
};

TEST_F(Canvas_Commands, LockedGraphicRefusesTheWholeCommand) {
  // Each command is paired with its name so the trace shows which one failed; every command is
  // called through a member-function pointer on the canvas.
  const std::pair<const char*, void (CRDGraphicView::*)()> commands[] = {
      {"delete", &CRDGraphicView::delete_},
      {"copy", &CRDGraphicView::copy},
      {"cut", &CRDGraphicView::cut},
      {"bring to front", &CRDGraphicView::bringToFront},
      {"send to back", &CRDGraphicView::sendToBack},
  };
  // The selection {0, 2} puts one locked graphic beside an unlocked one, so the test shows the
  // lock refuses the whole command, not only the locked part.
  add({Rect_Shape({10, 10, 20, 20}), Rect_Shape({40, 10, 20, 20}), Rect_Shape({70, 10, 20, 20})});
  list()[2]->ctrl_is_locked = true;
  const Graphic_List before = list();
  for (const auto& [name, command] : commands) {
    SCOPED_TRACE(name);
    // The selection is set again on each round, so a command that did run could not leave a
    // changed selection for the next one.
    canvas->changeSelectionIndexes({0, 2});
    platform.messages.clear();
    (canvas.get()->*command)();
    EXPECT_EQ(platform.messages, QStringList({Locked_Message}));
    EXPECT_EQ(list(), before);
    EXPECT_EQ(canvas->selectionIndexes(), Index_Set({0, 2}));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // The clipboard may be empty or hold other formats, but never the canvas format, so a refused
    // copy or cut put no graphics there.
    EXPECT_TRUE(!data || !data->hasFormat(CRDGraphicViewPasteboardMimeType));
  }
  // None of the five refused commands left an undo step.
  EXPECT_FALSE(document.undoManager()->canUndo());
}

TEST_F(Canvas_Commands, DeleteRemovesTheSelectionAndUndoSelectsItAgain) {
  // Deleting indexes 0 and 2 of three rectangles leaves only the middle one.
  add({Rect_Shape({10, 10, 20, 20}), Rect_Shape({40, 10, 20, 20}), Rect_Shape({70, 10, 20, 20})});
  const Graphic_List before = list();
  canvas->changeSelectionIndexes({0, 2});
  canvas->delete_();
  EXPECT_EQ(list(), Graphic_List({before[1]}));
  EXPECT_TRUE(canvas->selectionIndexes().isEmpty());
  // The last value handed to the sidebar is null once the selection has emptied.
  EXPECT_EQ(window.sidebar.last(), nullptr);
  EXPECT_GE(window.undo_button_updates, 1);
  // Undo puts the deleted graphics back at their old indexes and selects them again.
  canvas->undo();
  EXPECT_EQ(list(), before);
  EXPECT_EQ(canvas->selectionIndexes(), Index_Set({0, 2}));
  canvas->redo();
  EXPECT_EQ(list(), Graphic_List({before[1]}));

  // Undoing a move selects the moved graphic.
  canvas->changeSelectionIndexes({});
  // Processing events here ends the current undo step, so the move below is undone on its own and
  // not together with the redo.
  QApplication::processEvents();
  // The move goes through setBounds directly, not through a canvas command, yet undoing it still
  // selects the moved graphic.
  list()[0]->setBounds({0, 0, 5, 5});
  QApplication::processEvents();
  canvas->undo();
  // After the redo only the former middle rectangle remains, and undo returns it to 40,10.
  EXPECT_EQ(list()[0]->bounds(), QRectF(40, 10, 20, 20));
  EXPECT_EQ(canvas->selectionIndexes(), Index_Set({0}));
}

TEST_F(Canvas_Commands, PastesOfThisCanvasCascadeAndOthersKeepTheirPlaceOnce) {
  add({Rect_Shape({10, 10, 20, 20})});
  canvas->selectAll();
  canvas->copy();
  EXPECT_EQ(window.paste_button_updates, 1);
  // A copy from this canvas starts the cascade at 1.
  EXPECT_EQ(canvas->pasteCascadeNumber(), 1);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  // Besides the canvas format, copy also offers PDF and PNG forms of the selection.
  EXPECT_TRUE(data->hasFormat(QStringLiteral("application/pdf")));
  EXPECT_TRUE(data->hasFormat(QStringLiteral("image/png")));

  // Each cascading paste takes the next point from window.new_points: the three pastes land at
  // 30,30, then 50,50, then 70,70, and the cascade number climbs from 1 to 4.
  window.new_points = {{30, 30}, {50, 50}, {70, 70}};
  for (int i = 0; i < 3; ++i) canvas->paste();
  EXPECT_EQ(canvas->pasteCascadeNumber(), 4);
  ASSERT_EQ(list().size(), 4u);
  // Pasted graphics go to the front, so index 0 is the newest paste and the original rectangle
  // ends up last.
  EXPECT_EQ(
      bounds_of_list(),
      QList<QRectF>({{70, 70, 20, 20}, {50, 50, 20, 20}, {30, 30, 20, 20}, {10, 10, 20, 20}}));
  // Only the graphic of the last paste stays selected.
  EXPECT_EQ(canvas->selectionIndexes(), Index_Set({0}));

  // Another canvas's copy: the first paste keeps the stored place, the next cascades.
  CRDGraphicView other;
  other.setFrameSize({200, 100});
  // The second view shows the back side of the same document, so its copy comes from another
  // canvas.
  ASSERT_TRUE(other.bind(CRDGraphicViewGraphicsBindingName_back, &document));
  add({Rect_Shape({5, 60, 10, 10}), Rect_Shape({25, 60, 10, 10})}, CRDDocument::Side::Back);
  other.selectAll();
  other.copy();
  window.new_points = {{100, 20}, {120, 40}};
  // The first paste of that copy keeps the stored places 5,60 and 25,60 and selects both pasted
  // graphics.
  canvas->paste();
  EXPECT_EQ(canvas->selectionIndexes(), Index_Set({0, 1}));
  EXPECT_EQ(list()[0]->bounds(), QRectF(5, 60, 10, 10));
  EXPECT_EQ(list()[1]->bounds(), QRectF(25, 60, 10, 10));
  // The second paste cascades: the two graphics land at the two points window.new_points supplies.
  canvas->paste();
  EXPECT_EQ(list()[0]->bounds(), QRectF(100, 20, 10, 10));
  EXPECT_EQ(list()[1]->bounds(), QRectF(120, 40, 10, 10));
  // Four graphics from before, plus two for each of the two pastes, make eight.
  EXPECT_EQ(list().size(), 8u);
}

TEST_F(Canvas_Commands, PastingAPictureOrBadData) {
  QImage image(40, 20, QImage::Format_ARGB32);
  image.fill(Qt::green);
  // QClipboard takes ownership of the QMimeData passed to setMimeData, so it is not deleted here.
  auto* picture = new QMimeData;
  picture->setImageData(image);
  QGuiApplication::clipboard()->setMimeData(picture);
  canvas->paste();
  ASSERT_EQ(list().size(), 1u);
  EXPECT_EQ(list()[0]->className(), QStringLiteral("CRDImage"));
  // The 40 x 20 pixel picture becomes a CRDImage of 40 x 20 points at 30,20.
  EXPECT_EQ(list()[0]->bounds(), QRectF(30, 20, 40, 20));
  EXPECT_EQ(canvas->selectionIndexes(), Index_Set({0}));

  auto* bad = new QMimeData;
  // Data in the canvas format that is not a property list adds nothing and shows exactly one
  // message.
  bad->setData(CRDGraphicViewPasteboardMimeType, "not a property list");
  QGuiApplication::clipboard()->setMimeData(bad);
  canvas->paste();
  EXPECT_EQ(list().size(), 1u);
  EXPECT_EQ(platform.messages.size(), 1);

  auto* files = new QMimeData;
  // A file URL alone, with no pixels and no canvas data, adds no graphic.
  files->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.png"))});
  QGuiApplication::clipboard()->setMimeData(files);
  canvas->paste();
  EXPECT_EQ(list().size(), 1u);

  // An empty copy pastes nothing.
  canvas->deselectAll();
  canvas->copy();
  canvas->paste();
  EXPECT_EQ(list().size(), 1u);
}

// A picture another program put on the clipboard as pixels (no file) lands wholly on the
// 200 x 100 card, made smaller when it is larger, and is kept as a PNG file of the
// program's own that the object names: the file gives back its pixels at its size in
// points. It used to lie above the card (a picture of 200 points at y -250) and to name no
// file, so that a saved design lost it.
TEST_F(Canvas_Commands, APastedPictureLandsOnTheCardAndIsKeptAsAFile) {
  // Puts only pixels on the clipboard, with no file URL, as another program would.
  const auto put_picture = [](const QImage& image) {
    auto* data = new QMimeData;
    data->setImageData(image);
    QGuiApplication::clipboard()->setMimeData(data);
  };
  // The top-left pixel is set to white so a flipped or rotated read-back differs from the
  // original; a dots_per_meter of zero keeps QImage's default resolution.
  const auto picture = [](QSize pixels, QColor colour, int dots_per_meter = 0) {
    QImage image(pixels, QImage::Format_ARGB32);
    image.fill(colour);
    image.setPixelColor(0, 0, Qt::white);  // a corner that shows the picture's orientation
    if (dots_per_meter) {
      image.setDotsPerMeterX(dots_per_meter);
      image.setDotsPerMeterY(dots_per_meter);
    }
    return image;
  };
  // The folder under Resource_Path where pasted pictures are written.
  const QDir kept(QDir(Resource_Path).filePath(QStringLiteral("PastedImage")));
  struct Case {
    const char* what;
    QImage image;
    QRectF bounds;
  };
  // On the 200 x 100 card, the 200 x 200 square is halved to 100 x 100, and the 300 x 60 picture
  // is scaled by 200/300 to 200 x 40, both placed at the origin.
  const Case cases[] = {
      {"one that fits keeps its place", picture({40, 20}, Qt::green), {30, 20, 40, 20}},
      {"a square larger than the card", picture({200, 200}, Qt::red), {0, 0, 100, 100}},
      {"a wide one", picture({300, 60}, Qt::blue), {0, 0, 200, 40}},
      // 144 dpi: 80 x 40 pixels are 40 x 20 points.
      {"one of 144 dpi", picture({80, 40}, Qt::magenta, 5669), {30, 20, 40, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put_picture(c.image);
    canvas->paste();
    ASSERT_FALSE(list().empty());
    // Each paste goes to the front, so the newest picture is at index 0.
    const auto* pasted = dynamic_cast<const CRDImage*>(list()[0].get());
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(canvas->selectionIndexes(), Index_Set({0}));
    EXPECT_NEAR(pasted->bounds().x(), c.bounds.x(), 0.01);
    EXPECT_NEAR(pasted->bounds().y(), c.bounds.y(), 0.01);
    EXPECT_NEAR(pasted->bounds().width(), c.bounds.width(), 0.01);
    EXPECT_NEAR(pasted->bounds().height(), c.bounds.height(), 0.01);
    const QString file = pasted->FilePath();
    EXPECT_EQ(QFileInfo(file).absolutePath(), kept.absolutePath());
    // The last path offered to the window is the file that was just written.
    EXPECT_EQ(window.offered_pictures.value(window.offered_pictures.size() - 1), file);
    const Picture read = Picture::fromFile(file);
    ASSERT_FALSE(read.isNull()) << file;
    // The file gives back exactly the pixels that were put on the clipboard, white corner
    // included.
    EXPECT_EQ(read.image().convertToFormat(QImage::Format_ARGB32), c.image);
    // The file's size in points equals the object's contents size, so the 144 dpi picture reads
    // back as 40 x 20.
    EXPECT_NEAR(read.size().width(), pasted->_contents.size().width(), 0.01);
    EXPECT_NEAR(read.size().height(), pasted->_contents.size().height(), 0.01);
  }
  EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages;
  // Four different pictures give four files.
  ASSERT_EQ(kept.entryList(QDir::Files).size(), 4);

  // The same picture again is the same file; a file of that name that was damaged is
  // written anew.
  const QString first = list()[3]->FilePath();
  {
    // The file is overwritten with bytes that are not a picture.
    QFile damaged(first);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("not a picture");
  }
  put_picture(cases[0].image);
  canvas->paste();
  // The same pixels map to the same path, the damaged file is rewritten with the right pixels, and
  // no fifth file appears.
  EXPECT_EQ(list()[0]->FilePath(), first);
  EXPECT_EQ(Picture::fromFile(first).image().convertToFormat(QImage::Format_ARGB32),
            cases[0].image);
  EXPECT_EQ(kept.entryList(QDir::Files).size(), 4);
}

// A pasted picture the design's file could not hold, or that cannot be kept, is not pasted:
// the reason is said, and no file is left behind for it.
TEST_F(Canvas_Commands, APastedPictureThatCannotComeInSaysWhyAndLeavesNoFile) {
  const QDir kept(QDir(Resource_Path).filePath(QStringLiteral("PastedImage")));
  struct Case {
    const char* what;
    std::function<void()> arrange;
    // Only the start of the message is compared, because the link case continues with text this
    // test does not fix.
    QString message;  // its start
  };
  // The target of the link case, checked afterwards to show nothing was written through the link.
  QTemporaryDir elsewhere;
  ASSERT_TRUE(elsewhere.isValid());
  const Case cases[] = {
      {"past the design's pictures",
       [&] { window.picture_refusal = QStringLiteral("The picture has 40 x 20 pixels and ..."); },
       QStringLiteral("\nThe picture was not pasted. The picture has 40 x 20 pixels and ...")},
      {"past the design's objects",
       [&] { window.graphics_refusal = QStringLiteral("the design has 10,000 objects"); },
       QStringLiteral("\nNothing was pasted: the design has 10,000 objects.")},
      {"a data folder that is a link",
       [&] {
         // Replaces the data folder with a symbolic link to the temporary folder; the paste must
         // refuse to write through it.
         ASSERT_TRUE(QDir(kept).removeRecursively());
         ASSERT_TRUE(QFile::link(elsewhere.path(), kept.absolutePath()));
       },
       QStringLiteral("\nThe picture was not pasted: it could not be kept in the program's "
                      "data folder (")},
  };
  int colour = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both refusals and the messages are cleared, so each case sees only its own.
    window.picture_refusal.clear();
    window.graphics_refusal.clear();
    platform.messages.clear();
    c.arrange();
    QImage image(40, 20, QImage::Format_RGB32);
    // Each case uses another hue (0, 60 and 120), so no case can reuse a file an earlier one
    // wrote.
    image.fill(QColor::fromHsv(colour++ * 60, 255, 255));
    auto* data = new QMimeData;
    data->setImageData(image);
    QGuiApplication::clipboard()->setMimeData(data);
    canvas->paste();
    EXPECT_TRUE(list().empty());
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_TRUE(platform.messages[0].startsWith(c.message)) << platform.messages[0];
    // Nothing was written through the link, and no file is left in the data folder.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    EXPECT_TRUE(kept.entryList(QDir::Files).isEmpty());
  }
}

// Copied graphics whose pictures pass the budget are not pasted at all (no empty frame),
// and Paste names those pictures; graphics the design's file could not hold are not pasted.
TEST_F(Canvas_Commands, PasteSaysWhatItLeftOutOrWhyItPastedNothing) {
  // A picture whose header claims 65535 x 65535 pixels (more than any picture has; one of
  // 6,000 x 6,000 is read reduced): it is left out by its header, never decoded.
  QImage small(8, 8, QImage::Format_RGB32);
  small.fill(Qt::blue);
  // PNG bytes whose header claims 65535 x 65535 pixels.
  const QByteArray big_png = test_support::Png_Claiming_Size({65535, 65535});
  auto shape = std::make_shared<Shape_Control>();
  shape->setBounds(QRectF(0, 0, 10, 10));
  // The shape gets a small picture so that its archive contains picture data to replace.
  shape->_barcode_image = Picture(small, QSizeF(8, 8));
  // The archive's picture data (TIFF) replaced by the large one.
  std::function<void(plist::Value&)> replace = [&](plist::Value& v) {
    if (const QByteArray* d = v.data(); d && (d->startsWith("II*") || d->startsWith("MM")))
      v = plist::Value(big_png);
    else if (plist::Array* a = v.array())
      for (plist::Value& item : *a) replace(item);
    else if (plist::Dictionary* dict = v.dictionary())
      for (const plist::Dictionary_Entry& e : dict->entries()) replace(*dict->find(e.key));
  };
  auto signature = std::make_shared<CRDSignature>();
  signature->setBounds(QRectF(20, 0, 10, 10));
  signature->_barcode_image = Picture(small, QSizeF(8, 8));
  const auto with_big_picture = [&](const CRDGraphic& graphic) {
    // Archives the graphic, reads it back as a property list, swaps its picture, and writes it
    // again in binary.
    auto archive = plist::Read(Archive_Graphic(graphic));
    EXPECT_TRUE(archive);
    replace(*archive);
    return plist::Write(*archive, plist::Format::Binary);
  };
  // The pasteboard holds three graphics: the shape with the large picture, an unchanged shape, and
  // the signature with the large picture.
  const QByteArray pasteboard =
      plist::Write(plist::Array{with_big_picture(*shape), Archive_Graphic(*shape),
                                with_big_picture(*signature)},
                   plist::Format::Binary);

  auto* data = new QMimeData;
  data->setData(CRDGraphicViewPasteboardMimeType, pasteboard);
  QGuiApplication::clipboard()->setMimeData(data);
  canvas->paste();
  // Only the middle, unchanged shape is pasted; the two with oversized pictures are left out
  // rather than pasted as empty frames.
  ASSERT_EQ(list().size(), 1u) << "only the graphic whose picture was read is pasted";
  EXPECT_FALSE(list()[0]->_barcode_image.isNull());
  EXPECT_EQ(platform.messages,
            QStringList{"\n2 objects were not pasted: the pictures of one design may hold 96 "
                        "million pixels together, one picture 32 million (larger ones are read "
                        "reduced), and their pictures are past that:\nthe picture of a shape "
                        "(65535 x 65535 pixels)\nthe picture of a signature (65535 x 65535 "
                        "pixels)"})
      << platform.messages.join("|").toStdString();
  // The window was offered a single graphic, the one that was kept.
  EXPECT_EQ(window.offered_graphics, QList<int>{1});

  // A design that could not hold them takes nothing, and says why.
  platform.messages.clear();
  // With a graphics refusal set, the same pasteboard pastes nothing, and the message is "Nothing
  // was pasted: " followed by the refusal and a full stop.
  window.graphics_refusal = QStringLiteral("the design has 10,001 objects");
  canvas->paste();
  EXPECT_EQ(list().size(), 1u);
  EXPECT_EQ(platform.messages, QStringList{"\nNothing was pasted: the design has 10,001 objects."});
}

TEST_F(Canvas_Commands, CutIsCopyThenDelete) {
  add({Rect_Shape({10, 10, 20, 20}), Rect_Shape({40, 10, 20, 20})});
  canvas->changeSelectionIndexes({1});
  canvas->cut();
  EXPECT_EQ(list().size(), 1u);
  // The clipboard's canvas data is read back into graphics to show that the cut graphic, at 40,10,
  // is what was copied.
  const auto pasted = graphicsWithPasteboardData(
      QGuiApplication::clipboard()->mimeData()->data(CRDGraphicViewPasteboardMimeType));
  ASSERT_TRUE(pasted && pasted->size() == 1);
  EXPECT_EQ((*pasted)[0]->bounds(), QRectF(40, 10, 20, 20));
}

// Three selected graphics, the first (the reference) at x 40 and locked, on a 200 x 100 card.
TEST_F(Canvas_Commands, AlignmentMovesUnlockedGraphicsToTheFirstOrTheCanvas) {
  // Left: the second graphic moves to the reference's x 40 and, alone, to the card's x 0. Right:
  // the reference's right edge is at 60, so the second goes to x 50 and the third to x 30, and
  // alone to 200 − 10 = 190. Centre puts both graphics at the card's centre.
  struct Case {
    const char* name;
    void (CRDGraphicView::*command)();
    QRectF second, third;  // after aligning the three
    QRectF single;         // the second graphic aligned alone
  } cases[] = {
      {"left",
       &CRDGraphicView::alignLeftEdges,
       {40, 50, 10, 10},
       {40, 70, 30, 20},
       {0, 50, 10, 10}},
      {"right",
       &CRDGraphicView::alignRightEdges,
       {50, 50, 10, 10},
       {30, 70, 30, 20},
       {190, 50, 10, 10}},
      {"top", &CRDGraphicView::alignTopEdges, {5, 10, 10, 10}, {100, 10, 30, 20}, {5, 0, 10, 10}},
      {"bottom",
       &CRDGraphicView::alignBottomEdges,
       {5, 20, 10, 10},
       {100, 10, 30, 20},
       {5, 90, 10, 10}},
      {"horizontal centres",
       &CRDGraphicView::alignHorizontalCenters,
       {45, 50, 10, 10},
       {35, 70, 30, 20},
       {95, 50, 10, 10}},
      {"vertical centres",
       &CRDGraphicView::alignVerticalCenters,
       {5, 15, 10, 10},
       {100, 10, 30, 20},
       {5, 45, 10, 10}},
      {"centre",
       &CRDGraphicView::alignformCenter,
       {95, 45, 10, 10},
       {85, 40, 30, 20},
       {95, 45, 10, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the card without recording undo steps, so each case starts from the same three
    // graphics.
    without_undo([&] { canvas->delete_all_control(); });
    add({Rect_Shape({40, 10, 20, 20}), Rect_Shape({5, 50, 10, 10}), Rect_Shape({100, 70, 30, 20})});
    list()[0]->ctrl_is_locked = true;
    canvas->selectAll();
    (canvas.get()->*c.command)();
    EXPECT_EQ(bounds_of_list(), QList<QRectF>({{40, 10, 20, 20}, c.second, c.third}));
    canvas->changeSelectionIndexes({1});
    // Puts the second graphic back without an undo step before aligning it alone against the card.
    without_undo([&] { list()[1]->setBounds({5, 50, 10, 10}); });
    (canvas.get()->*c.command)();
    EXPECT_EQ(list()[1]->bounds(), c.single);
    // The locked graphic alone: nothing moves and the Undo button is not updated.
    canvas->changeSelectionIndexes({0});
    // A locked graphic alone changes nothing and leaves the Undo button count unchanged.
    const int updates = window.undo_button_updates;
    (canvas.get()->*c.command)();
    EXPECT_EQ(list()[0]->bounds(), QRectF(40, 10, 20, 20));
    EXPECT_EQ(window.undo_button_updates, updates);
  }
}

TEST_F(Canvas_Commands, SameSizeNaturalSizeAndGrid) {
  add({Rect_Shape({10, 10, 40, 20}), Rect_Shape({60, 10, 10, 30}), Rect_Shape({80, 10, 15, 15})});
  list()[2]->ctrl_is_locked = true;
  canvas->selectAll();
  // The first selected graphic (40 x 20) sets the size; the second becomes 40 x 20 and the locked
  // third keeps 15 x 15.
  canvas->makeSameWidth();
  canvas->makeSameHeight();
  EXPECT_EQ(bounds_of_list(),
            QList<QRectF>({{10, 10, 40, 20}, {60, 10, 40, 20}, {80, 10, 15, 15}}));

  canvas->changeSelectionIndexes({1});
  const int updates = window.undo_button_updates;
  // With one graphic selected, its bounds stay the same, yet the Undo button is updated exactly
  // once.
  canvas->makeSameHeight();
  EXPECT_EQ(list()[1]->bounds(), QRectF(60, 10, 40, 20));
  EXPECT_EQ(window.undo_button_updates, updates + 1);

  // The natural size of this shape is 20 x 20 here.
  canvas->makeNaturalSize();
  EXPECT_EQ(list()[1]->bounds(), QRectF(60, 10, 20, 20));

  CRDGrid grid;  // spacing 9, not snapping: aligning does not ask for it
  canvas->setGrid(&grid);
  without_undo([&] { list()[0]->setBounds({4, 4, 10, 10}); });
  canvas->selectAll();
  // Each edge goes to the nearest multiple of 9: the first graphic's edges 4 and 14 become 0 and
  // 18; the second's left 60 becomes 63, top 10 becomes 9, right 80 becomes 81 and bottom 30
  // becomes 27, giving 63,9 with size 18 x 18; the locked third stays where it was.
  canvas->alignWithGrid();
  EXPECT_EQ(bounds_of_list(), QList<QRectF>({{0, 0, 18, 18}, {63, 9, 18, 18}, {80, 10, 15, 15}}));
}

TEST_F(Canvas_Commands, StackingKeepsTheRelativeOrderAndTheSelection) {
  Graphic_List six;
  for (int i = 0; i < 6; ++i) six.push_back(Rect_Shape({10.0 + 20 * i, 10, 10, 10}));
  add(six);
  canvas->changeSelectionIndexes({2, 5});
  // The selected graphics move to the front in their existing order, and the selection follows
  // them to indexes 0 and 1.
  canvas->bringToFront();
  EXPECT_EQ(list(), Graphic_List({six[2], six[5], six[0], six[1], six[3], six[4]}));
  EXPECT_EQ(canvas->selectionIndexes(), Index_Set({0, 1}));
  QApplication::processEvents();  // the next command is the next undo step
  // Send to back moves them to the end, still in order, and the selection follows to indexes 4 and
  // 5.
  canvas->sendToBack();
  EXPECT_EQ(list(), Graphic_List({six[0], six[1], six[3], six[4], six[2], six[5]}));
  EXPECT_EQ(canvas->selectionIndexes(), Index_Set({4, 5}));
  QApplication::processEvents();
  // Undo reverts only the send to back, because events were processed between the two commands.
  canvas->undo();
  EXPECT_EQ(list(), Graphic_List({six[2], six[5], six[0], six[1], six[3], six[4]}));
}

TEST_F(Canvas_Commands, ArrowKeysMoveAndHideTheHandlesForHalfASecond) {
  add({Rect_Shape({10, 10, 20, 20}), Rect_Shape({40, 10, 20, 20})});
  list()[1]->ctrl_is_locked = true;
  canvas->selectAll();
  // Each arrow key moves the unlocked graphic one point: three Right presses and one Up press take
  // 10,10 to 13,9, while the locked graphic stays put.
  for (int i = 0; i < 3; ++i) key(Qt::Key_Right);
  // The handles come back by themselves, and not before half a second after the last key: a
  // precise timer of 0.45 s started just before it goes off first (timers go off in the
  // order they are due).
  QTimer reference;
  reference.setSingleShot(true);
  reference.setTimerType(Qt::PreciseTimer);
  bool reference_went_off = false;
  QObject::connect(&reference, &QTimer::timeout, [&] { reference_went_off = true; });
  // The reference timer starts just before the last key, so if it has already gone off when the
  // handles return, the handles were hidden for at least 0.45 s.
  reference.start(450);
  key(Qt::Key_Up);
  EXPECT_EQ(bounds_of_list(), QList<QRectF>({{13, 9, 20, 20}, {40, 10, 20, 20}}));
  EXPECT_TRUE(canvas->isHidingHandles());
  bool back_after_reference = false;
  // Polls until the handles are shown again and records whether the reference timer had already
  // gone off by then.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        if (canvas->isHidingHandles()) return false;
        back_after_reference = reference_went_off;
        return true;
      },
      test_support::kDeadlock_Guard_Ms))
      << "the handles never came back";
  EXPECT_TRUE(back_after_reference) << "the handles came back within 0.45 s of the last key";

  canvas->changeSelectionIndexes({0});
  // Backspace deletes the selected graphic.
  key(Qt::Key_Backspace);
  EXPECT_EQ(list().size(), 1u);
}

TEST_F(Canvas_Commands, PrintFlagSkipsLockedGraphics) {
  add({Rect_Shape({10, 10, 20, 20}), Rect_Shape({40, 10, 20, 20})});
  list()[1]->ctrl_is_locked = true;
  canvas->selectAll();
  // Only the unlocked selected graphic gets print_object 1; the locked one keeps 0.
  canvas->print_contol_or_not(1);
  EXPECT_EQ(list()[0]->print_object, 1);
  EXPECT_EQ(list()[1]->print_object, 0);
}

TEST_F(Canvas_Commands, MenuItemsFollowTheSelection) {
  using C = CRDGraphicView::Command;
  add({Rect_Shape({10, 10, 20, 10}), Rect_Shape({40, 10, 30, 30})});
  CRDGrid grid;
  canvas->setGrid(&grid);
  struct Case {
    Index_Set selection;
    C command;
    bool enabled;
  } cases[] = {
      {{}, C::delete_, false},
      {{0}, C::delete_, true},
      {{0}, C::copy, true},
      {{}, C::paste, true},
      {{0}, C::alignLeftEdges, false},
      {{0, 1}, C::alignLeftEdges, true},
      {{0}, C::makeSameWidth, false},
      {{0, 1}, C::makeSameHeight, true},
      {{1}, C::makeNaturalSize, false},
      {{0, 1}, C::makeNaturalSize, true},
      {{}, C::alignWithGrid, false},
      {{1}, C::alignWithGrid, true},
      {{}, C::alignformCenter, true},
      {{}, C::undo, false},
  };
  // Each case sets a selection and checks whether that command's menu item is enabled: alignment
  // and same-size need at least two graphics, while paste and centre alignment are enabled with
  // nothing selected.
  for (const Case& c : cases) {
    canvas->changeSelectionIndexes(c.selection);
    EXPECT_EQ(canvas->validateMenuItem(c.command), c.enabled) << int(c.command);
  }
  // A grid with spacing 0 disables align-with-grid even though the last case left a graphic
  // selected.
  grid.setSpacing(0);
  EXPECT_FALSE(canvas->validateMenuItem(C::alignWithGrid));
}

}  // namespace
