/*
 * Feeds ReadDxfDrawing small ASCII drawings built in memory and inspects the scene, extents and
 * counters that come back. Paths pulls out the path items in stacking order, so an index follows
 * the order of the entities in the input, and PassesNear then asks whether such an item runs
 * through a point given in drawing coordinates. Scene y is the negated drawing y throughout, which
 * is why the expected boxes of upright shapes lie at negative y. Damaged input must give a false
 * result rather than a partial drawing.
 */
#include "app/dossier/dxf_drawing.h"

#include <gtest/gtest.h>

#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>

#include "dxf_fixtures.h"

namespace arv {
namespace {

using testing::DxfFile;
using testing::Layer;
using testing::Line;
using testing::Pairs;

// Ascending order returns the bottom item first, and siblings of equal z in the order they were
// added; QGraphicsScene's default is the reverse, which would break the indexed checks. Text items
// fail the cast and are left out.
std::vector<QGraphicsPathItem*> Paths(const DxfDrawing& D) {
  std::vector<QGraphicsPathItem*> Out;
  for (QGraphicsItem* Item : D.Scene->items(Qt::AscendingOrder))
    if (auto* Path = qgraphicsitem_cast<QGraphicsPathItem*>(Item)) Out.push_back(Path);
  return Out;
}

// True when the item's path passes within Tolerance of the drawing point.
bool PassesNear(const QGraphicsPathItem* Item, QPointF DrawingPoint, double Tolerance = 0.02) {
  const QPointF Scene(DrawingPoint.x(), -DrawingPoint.y());
  // path() returns by value; binding it to a const reference keeps the copy alive for the loop.
  const QPainterPath& Path = Item->path();
  for (int i = 0; i < Path.elementCount(); ++i) {
    const QPointF P = Path.elementAt(i);
    // Consecutive elements are joined by straight segments whatever their type, so a curve's
    // control points count as corners and a moveTo is joined to the element before it. The first
    // element has no predecessor and is compared as a lone point.
    if (i > 0) {
      const QPointF A = Path.elementAt(i - 1), AB = P - A;
      const double Length2 = QPointF::dotProduct(AB, AB);
      // The projection is clamped to the segment, so points beyond an end measure to that end.
      // From A (100, -110) to P (100, -112), the point (100, -113) gives 6 / 4 = 1.5, clamped to
      // 1, and a distance of 1. A repeated point has length 0 and takes t = 0 instead of dividing
      // by it.
      const double t = Length2 > 0 ? std::clamp(QPointF::dotProduct(Scene - A, AB) / Length2, 0.0, 1.0) : 0;
      const QPointF Near = A + AB * t;
      if (std::hypot(Near.x() - Scene.x(), Near.y() - Scene.y()) <= Tolerance) return true;
    } else if (std::hypot(P.x() - Scene.x(), P.y() - Scene.y()) <= Tolerance) {
      return true;
    }
  }
  return false;
}

TEST(DxfDrawingTest, ExtentsAreComputedOrTakenFromTheHeader) {
  auto Computed = ReadDxfDrawing(DxfFile(Line("0", "0", "12.5", "8")));
  ASSERT_TRUE(Computed);
  EXPECT_DOUBLE_EQ(Computed->Extents.MaxX - Computed->Extents.MinX, 12.5);
  EXPECT_DOUBLE_EQ(Computed->Extents.MaxY - Computed->Extents.MinY, 8);
  EXPECT_DOUBLE_EQ(Computed->Extents.MaxZ - Computed->Extents.MinZ, 0);

  // These limits differ from what the line alone would give, so the source of the values shows:
  // computed extents would have MinX 0, MaxY 8 and MaxZ 0 instead of -1, 48 and 3.
  const QByteArray Header = Pairs({{9, "$EXTMIN"}, {10, "-1"}, {20, "-2"}, {30, "0"},
                                   {9, "$EXTMAX"}, {10, "99"}, {20, "48"}, {30, "3"}});
  auto FromHeader = ReadDxfDrawing(DxfFile(Line("0", "0", "12.5", "8"), {}, {}, Header));
  ASSERT_TRUE(FromHeader);
  EXPECT_DOUBLE_EQ(FromHeader->Extents.MinX, -1);
  EXPECT_DOUBLE_EQ(FromHeader->Extents.MaxY, 48);
  EXPECT_DOUBLE_EQ(FromHeader->Extents.MaxZ, 3);
}

TEST(DxfDrawingTest, EntitiesBecomeTheirShapes) {
  // The entities stand in the same order as Cases below. The circle has centre (5, 5) and radius
  // 2, hence (7, 5); the arc runs from 0 to 90 degrees at radius 10; the ellipse has a half axis
  // of 4 along x and ratio 0.5, so its top is at y 2.
  const QByteArray Entities =
      Pairs({{0, "CIRCLE"}, {8, "0"}, {10, "5"}, {20, "5"}, {30, "0"}, {40, "2"}}) +
      Pairs({{0, "ARC"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "10"}, {50, "0"}, {51, "90"}}) +
      // A half circle by bulge 1 from (20, 0) to (24, 0): counter-clockwise, so through (22, -2).
      Pairs({{0, "LWPOLYLINE"}, {8, "0"}, {90, "2"}, {70, "0"}, {10, "20"}, {20, "0"}, {42, "1"}, {10, "24"}, {20, "0"}}) +
      Pairs({{0, "ELLIPSE"}, {8, "0"}, {10, "40"}, {20, "0"}, {30, "0"}, {11, "4"}, {21, "0"}, {31, "0"}, {40, "0.5"},
             {41, "0"}, {42, "6.283185307"}}) +
      Pairs({{0, "SPLINE"}, {8, "0"}, {70, "8"}, {71, "2"}, {72, "6"}, {73, "3"}, {74, "0"}, {40, "0"}, {40, "0"},
             {40, "0"}, {40, "1"}, {40, "1"}, {40, "1"}, {10, "50"}, {20, "0"}, {30, "0"}, {10, "52"}, {20, "4"}, {30, "0"},
             {10, "54"}, {20, "0"}, {30, "0"}});
  auto D = ReadDxfDrawing(DxfFile(Entities));
  ASSERT_TRUE(D);
  const auto Items = Paths(*D);
  // Fatal, because the loop below indexes five items.
  ASSERT_EQ(Items.size(), 5u);
  EXPECT_EQ(D->Drawn, 5);
  // Most Off points sit where a likely misreading would draw: (-10, 0) is on the arc's full
  // circle, (22, 2) is on the half circle bulging the other way, (40, 4) is on an ellipse with its
  // ratio ignored, and (52, 4) is the spline's control point.
  const struct {
    const char* What;
    QPointF On;
    QPointF Off;
  } Cases[] = {{"circle", {7, 5}, {5, 5}},
               {"arc", {10 * std::cos(M_PI / 4), 10 * std::sin(M_PI / 4)}, {-10, 0}},
               {"bulge", {22, -2}, {22, 2}},
               {"ellipse", {40, 2}, {40, 4}},
               {"spline", {52, 2}, {52, 4}}};  // the quadratic's top is half way to its middle control
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_TRUE(PassesNear(Items[i], Cases[i].On)) << Cases[i].What;
    // The tolerance is ten times wider here, so a shape has to stay well clear of the Off point
    // and not just miss it narrowly.
    EXPECT_FALSE(PassesNear(Items[i], Cases[i].Off, 0.2)) << Cases[i].What;
  }
}

TEST(DxfDrawingTest, InsertsPlaceNestedBlocksScaledAndTurned) {
  // INNER: a line from its base (1, 0) to (2, 0); OUTER inserts INNER at
  // (10, 0) scaled by 2; the drawing inserts OUTER at (100, 100) turned 90°.
  const QByteArray Blocks =
      Pairs({{0, "BLOCK"}, {8, "0"}, {2, "INNER"}, {70, "0"}, {10, "1"}, {20, "0"}, {30, "0"}, {3, "INNER"}}) +
      Line("1", "0", "2", "0") + Pairs({{0, "ENDBLK"}, {8, "0"}}) +
      Pairs({{0, "BLOCK"}, {8, "0"}, {2, "OUTER"}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {3, "OUTER"}}) +
      Pairs({{0, "INSERT"}, {8, "0"}, {2, "INNER"}, {10, "10"}, {20, "0"}, {30, "0"}, {41, "2"}, {42, "2"}}) +
      Pairs({{0, "ENDBLK"}, {8, "0"}});
  const QByteArray Entities =
      Pairs({{0, "INSERT"}, {8, "0"}, {2, "OUTER"}, {10, "100"}, {20, "100"}, {30, "0"}, {50, "90"}});
  auto D = ReadDxfDrawing(DxfFile(Entities, {}, Blocks));
  ASSERT_TRUE(D);
  const auto Items = Paths(*D);
  // One item: block definitions draw nothing by themselves, and the line appears once, through the
  // two nested inserts.
  ASSERT_EQ(Items.size(), 1u);
  // INNER's line runs (0, 0)-(1, 0) from its base, (10, 0)-(12, 0) in OUTER,
  // then turned 90° and moved: (100, 110)-(100, 112).
  EXPECT_TRUE(PassesNear(Items[0], {100, 110}));
  EXPECT_TRUE(PassesNear(Items[0], {100, 112}));
  // If the base point (1, 0) were not subtracted, the line would run (12, 0)-(14, 0) in OUTER and
  // (100, 112)-(100, 114) in the drawing, and would pass through this point.
  EXPECT_FALSE(PassesNear(Items[0], {100, 113}, 0.1));
}

TEST(DxfDrawingTest, LayersOffOrFrozenAreHiddenAndColoursResolved) {
  // A negative colour number switches a layer off, and flag 1 freezes it; VISTO is the one layer
  // that stays visible.
  const QByteArray Layers = Layer("VISTO", "1") + Layer("SPENTO", "-3") + Layer("GELATO", "5", "1");
  // Lines without a colour argument carry 256, which means the colour of their layer. The y values
  // 0 to 4 tell the five lines apart.
  const QByteArray Entities = Line("0", "0", "1", "0", "VISTO") + Line("0", "1", "1", "1", "SPENTO") +
                              Line("0", "2", "1", "2", "GELATO") + Line("0", "3", "1", "3", "VISTO", "7") +
                              Line("0", "4", "1", "4", "VISTO", "3");
  auto D = ReadDxfDrawing(DxfFile(Entities, Layers));
  ASSERT_TRUE(D);
  const auto Items = Paths(*D);
  // The lines at y 1 and 2 are on hidden layers and yield no item, so the indexes 0, 1 and 2 stand
  // for y 0, 3 and 4.
  ASSERT_EQ(Items.size(), 3u);
  EXPECT_EQ(Items[0]->pen().color(), QColor(Qt::red));    // by layer
  EXPECT_EQ(Items[1]->pen().color(), QColor(Qt::black));  // 7 on white
  EXPECT_EQ(Items[2]->pen().color(), QColor(Qt::green));
}

TEST(DxfDrawingTest, TextSolidAndPointAreDrawnOtherEntitiesCounted) {
  // The MTEXT content is split over groups 3 and 1, which are joined in that order; its font code
  // and braces vanish and \P becomes a line break. The SOLID lists its corners in a zigzag: (0,
  // 0), (4, 0), (0, 4), (4, 4).
  const QByteArray Entities =
      Pairs({{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "2.5"}, {1, "Pianta piano terra"}}) +
      Pairs({{0, "MTEXT"}, {8, "0"}, {10, "0"}, {20, "20"}, {30, "0"}, {40, "1"}, {71, "1"},
             {3, "{\\fArial|b0;Prima}"}, {1, "\\PSeconda"}}) +
      Pairs({{0, "SOLID"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "4"}, {21, "0"}, {31, "0"}, {12, "0"},
             {22, "4"}, {32, "0"}, {13, "4"}, {23, "4"}, {33, "0"}}) +
      Pairs({{0, "POINT"}, {8, "0"}, {10, "7"}, {20, "7"}, {30, "0"}}) +
      Pairs({{0, "HATCH"}, {8, "0"}}) + Pairs({{0, "3DFACE"}, {8, "0"}});
  auto D = ReadDxfDrawing(DxfFile(Entities));
  ASSERT_TRUE(D);
  EXPECT_EQ(D->Drawn, 4);
  // HATCH and 3DFACE are not drawn, but they are counted and do not make the reading fail.
  EXPECT_EQ(D->Skipped, 2);
  QStringList Texts;
  QGraphicsSimpleTextItem* Single = nullptr;
  for (QGraphicsItem* Item : D->Scene->items(Qt::AscendingOrder))
    if (auto* Text = qgraphicsitem_cast<QGraphicsSimpleTextItem*>(Item)) {
      Texts << Text->text();
      if (Text->text().startsWith(QLatin1String("Pianta"))) Single = Text;
    }
  EXPECT_EQ(Texts, (QStringList{"Pianta piano terra", "Prima\nSeconda"}));
  ASSERT_NE(Single, nullptr);
  // The text sits on its baseline at y 0 and reads left to right, about
  // 2.5 high in capitals.
  const QRectF Box = Single->sceneBoundingRect();
  EXPECT_NEAR(Box.left(), 0, 0.5);
  // The text has 18 characters, so a run of more than ten text heights rules out a collapsed or
  // turned box.
  EXPECT_GT(Box.width(), 10 * 2.5);
  EXPECT_LT(Box.top(), -2.3);
  // The bounding box includes the descent, so it reaches below the baseline even though the
  // insertion point is at y 0.
  EXPECT_GT(Box.bottom(), 0);
  const auto Items = Paths(*D);
  // SOLID and POINT, in that order; the two texts are not path items.
  ASSERT_EQ(Items.size(), 2u);
  EXPECT_EQ(Items[0]->brush().style(), Qt::SolidPattern);
  // The centre of the square, (2, 2) in the drawing.
  EXPECT_TRUE(Items[0]->path().contains(QPointF(2, -2)));
}

TEST(DxfDrawingTest, AnythingButAWholeAsciiFileReadsAsNothing) {
  const QByteArray Whole = DxfFile(Line("0", "0", "12.5", "8"));
  // Most cases damage one thing in a file that otherwise reads. The cut falls at group 11, after
  // the line's start and before its end; the extra "0" is a code without a value; the polyline
  // claims 2000000000 vertices but holds one. The binary signature is given its length, 22,
  // because it ends in a NUL that a plain string constructor would drop.
  const struct {
    const char* Name;
    QByteArray Content;
  } Cases[] = {
      {"binary", QByteArray("AutoCAD Binary DXF\r\n\x1a\0", 22) + QByteArray(64, '\x01')},
      {"dwg", QByteArray("AC1027") + QByteArray(200, '\0')},
      {"cut in an entity", Whole.left(Whole.indexOf("11\n"))},
      {"no EOF", Whole.left(Whole.lastIndexOf("0\nEOF"))},
      {"odd line count", Whole + "0\n"},
      {"code not a number", QByteArray(Whole).replace("10\n0\n", "x\n0\n")},
      {"vertex count past the file", DxfFile(Pairs({{0, "LWPOLYLINE"}, {8, "0"}, {90, "2000000000"}, {10, "0"}, {20, "0"}}))},
      {"empty", QByteArray()},
  };
  for (const auto& C : Cases) EXPECT_FALSE(ReadDxfDrawing(C.Content)) << C.Name;
  // The control: the undamaged bytes read, so the refusals come from the changes made to them.
  EXPECT_TRUE(ReadDxfDrawing(Whole));
}

TEST(DxfDrawingTest, TurnedTextsStandUp) {
  const struct {
    const char* Kind;
    QByteArray Entity;
  } Cases[] = {
      {"TEXT", Pairs({{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}, {50, "90"}, {1, "Prospetto"}})},
      {"MTEXT", Pairs({{0, "MTEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}, {50, "90"}, {1, "Prospetto"}})},
  };
  for (const auto& C : Cases) {
    auto D = ReadDxfDrawing(DxfFile(C.Entity));
    ASSERT_TRUE(D) << C.Kind;
    const QList<QGraphicsItem*> Items = D->Scene->items();
    ASSERT_EQ(Items.size(), 1) << C.Kind;
    const QRectF Box = Items[0]->sceneBoundingRect();
    // Turned a quarter counter-clockwise, it reads upwards: tall and narrow,
    // above the insertion point (scene y is negated).
    EXPECT_GT(Box.height(), 3 * Box.width()) << C.Kind;
    EXPECT_LT(Box.center().y(), 0) << C.Kind;
    // With no header extents the reader computes them, and a turned text must add its turned box,
    // not its unturned one.
    EXPECT_NEAR(D->Extents.MaxY - D->Extents.MinY, Box.height(), 1e-6) << C.Kind;
  }
}

TEST(DxfDrawingTest, ByBlockTakesTheInsertsColour) {
  // Colour 0 on the first line defers to the INSERT, which carries 1 (red); the second line's own
  // 5 (blue) must survive the insertion.
  const QByteArray Blocks =
      Pairs({{0, "BLOCK"}, {8, "0"}, {2, "B"}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {3, "B"}}) +
      Line("0", "0", "1", "0", "0", "0") + Line("0", "1", "1", "1", "0", "5") + Pairs({{0, "ENDBLK"}, {8, "0"}});
  auto D = ReadDxfDrawing(
      DxfFile(Pairs({{0, "INSERT"}, {8, "0"}, {62, "1"}, {2, "B"}, {10, "0"}, {20, "0"}, {30, "0"}}), {}, Blocks));
  ASSERT_TRUE(D);
  const auto Items = Paths(*D);
  ASSERT_EQ(Items.size(), 2u);
  EXPECT_EQ(Items[0]->pen().color(), QColor(Qt::red));
  EXPECT_EQ(Items[1]->pen().color(), QColor(Qt::blue));
}

TEST(DxfDrawingTest, SelfInsertingBlocksStop) {
  const QByteArray Blocks =
      Pairs({{0, "BLOCK"}, {8, "0"}, {2, "A"}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {3, "A"}}) +
      Line("0", "0", "1", "1") + Pairs({{0, "INSERT"}, {8, "0"}, {2, "A"}, {10, "1"}, {20, "0"}, {30, "0"}}) +
      Pairs({{0, "ENDBLK"}, {8, "0"}});
  auto D = ReadDxfDrawing(DxfFile(Pairs({{0, "INSERT"}, {8, "0"}, {2, "A"}, {10, "0"}, {20, "0"}, {30, "0"}}), {}, Blocks));
  ASSERT_TRUE(D);
  EXPECT_EQ(Paths(*D).size(), 1u);
  // The drawing's INSERT draws A's line once. The INSERT of A inside A is refused and counted as
  // skipped; following it would never end.
  EXPECT_EQ(D->Skipped, 1);
}

}  // namespace
}  // namespace arv
