#include "display/picture_box.h"

#include <QPaintEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

constexpr Colour kBack = MakeColour(192, 255, 255);
constexpr Colour kInk = 0;

// The plot's design geometry: 512 x 273 outer, 508 x 269 inner.
struct Plot : testing::Test {
    Plot() {
        box.SetBackColour(kBack);
        box.SetOuterGeometry(32, 8, 512, 273);
        box.SetScale(0, 0, 512, 273.374f);
    }
    int CountInk() const {
        int n = 0;
        for (int y = 0; y < box.Image().height(); ++y) {
            for (int x = 0; x < box.Image().width(); ++x) {
                n += box.PixelAt(x, y) == kInk;
            }
        }
        return n;
    }
    PictureBox box;
};

} // namespace

TEST_F(Plot, InnerAreaAndHeight) {
    EXPECT_EQ(box.Image().size(), QSize(508, 269));
    EXPECT_EQ(box.Height(), 273);
    EXPECT_EQ(box.PixelAt(0, 0), kBack);
}

TEST_F(Plot, UserCoordinatesMapToPixelsAtTheEdges) {
    struct Case {
        float x, y;
        QPoint pixel;
    };
    const Case cases[] = {
        {0, 0, {0, 0}},                 // top-left corner
        {512, 273.374f, {507, 268}},    // the far edges are on the last pixels
        {-0.5f, -0.5f, {0, 0}},         // less than half a pixel out: still drawn
        {513, 274, {508, 269}},         // more than half a pixel out: outside
        {256, 273, {254, 268}},         // 253.5 ties to even; the 0 dB grid line
        {0, 273 - 100 * 2.73f, {0, 0}}, // the 100 dB grid line, at y = -2e-6
        {-1, 333, {-1, 326}},           // the first trace segment and the 0 dB floor
        {NAN, 1, {-(1 << 24), 1}},      // not a number: far outside
    };
    for (const Case& c : cases) {
        EXPECT_EQ(box.ToPixel(c.x, c.y), c.pixel) << c.x << "," << c.y;
    }
    EXPECT_EQ(box.UserX(507), 512);
    EXPECT_FLOAT_EQ(box.UserY(268), 273.374f);
}

TEST_F(Plot, NegativeScaleHeightGrowsUpward) {
    box.SetScale(0, 255, 6.538f, -255);
    EXPECT_EQ(box.ToPixel(0, 255), QPoint(0, 0));
    EXPECT_EQ(box.ToPixel(0, 0.5f).y(), 267);
    EXPECT_EQ(box.ToPixel(0, 0).y(), 268) << "y = 0 is the bottom row";
}

TEST_F(Plot, SettingWidthOrHeightKeepsLeftAndTop) {
    box.SetScale(3, 255, 10, -255);
    box.SetScaleWidth(512);
    box.SetScaleHeight(168);
    EXPECT_EQ(box.ScaleLeft(), 3);
    EXPECT_EQ(box.ScaleTop(), 255);
    EXPECT_EQ(box.ScaleWidth(), 512);
    EXPECT_EQ(box.ScaleHeight(), 168);
}

TEST_F(Plot, LineIncludesBothEndsAndReplacesPixels) {
    box.SetScale(0, 0, 507, 268); // one unit per pixel, from centre to centre
    box.Line(10, 20, 14, 20, kInk);
    EXPECT_EQ(CountInk(), 5);
    box.Line(10, 20, 10, 20, MakeColour(1, 2, 3));
    EXPECT_EQ(box.PixelAt(10, 20), MakeColour(1, 2, 3)) << "a solid pen replaces what is there";
    box.Line(0, 0, 3, 6, kInk); // steep diagonal: one pixel per row
    for (int y = 0; y <= 6; ++y) {
        int inRow = 0;
        for (int x = 0; x < 8; ++x) {
            inRow += box.PixelAt(x, y) == kInk;
        }
        EXPECT_EQ(inRow, 1) << y;
    }
}

TEST_F(Plot, BoxIsOutlinedNotFilled) {
    box.SetScale(0, 0, 507, 268);
    box.LineBox(10, 10, 13, 14, kInk);
    EXPECT_EQ(CountInk(), 2 * 4 + 2 * 3); // 4 x 5 outline
    EXPECT_EQ(box.PixelAt(11, 12), kBack);
    box.LineBox(20, 30, 20, 33, kInk); // zero width: a vertical line
    EXPECT_EQ(CountInk(), 14 + 4);
}

TEST_F(Plot, BoxCornersMayComeInEitherOrder) {
    box.SetScale(0, 0, 507, 268);
    box.LineBox(10, 10, 13, 14, kInk);
    const QImage forward = box.Image();
    box.Cls();
    box.LineBox(13, 14, 10, 10, kInk);
    EXPECT_EQ(box.Image(), forward);
    box.Cls();
    box.LineBox(10, 14, 13, 10, kInk);
    EXPECT_EQ(box.Image(), forward);
}

// The part of a segment inside the image has the same pixels as the same
// segment on a surface where it lies wholly inside.
TEST_F(Plot, ClippingKeepsTheVisiblePixelsOfALine) {
    struct Case {
        float x1, y1, x2, y2;
    };
    const Case cases[] = {
        {-1, 59, 0, 193},     // the plot's first segment, steep
        {-7, 3, 20, 90},      // steep, crossing the left edge
        {-30, 10, 40, 30},    // shallow, crossing the left edge
        {500, 250, 530, 300}, // crossing the right and bottom edges
    };
    constexpr int kShift = 60;
    for (const Case& c : cases) {
        box.Cls();
        box.SetScale(0, 0, 507, 268);
        box.Line(c.x1, c.y1, c.x2, c.y2, kInk);
        PictureBox whole;
        whole.SetBackColour(kBack);
        whole.SetOuterGeometry(0, 0, 512 + 2 * kShift, 273 + 2 * kShift);
        whole.SetScale(-kShift, -kShift, 507 + 2 * kShift, 268 + 2 * kShift);
        whole.Line(c.x1, c.y1, c.x2, c.y2, kInk);
        int visible = 0;
        for (int y = 0; y < 269; ++y) {
            for (int x = 0; x < 508; ++x) {
                ASSERT_EQ(box.PixelAt(x, y), whole.PixelAt(x + kShift, y + kShift))
                    << c.x1 << "," << c.y1 << " pixel " << x << "," << y;
                visible += box.PixelAt(x, y) == kInk;
            }
        }
        EXPECT_GT(visible, 0);
    }
}

TEST_F(Plot, DrawingIsClippedToTheInnerArea) {
    box.SetScale(0, 0, 507, 268);
    box.Line(-100, 5, 600, 5, kInk);
    EXPECT_EQ(CountInk(), 508);
    box.Line(-5, -5, -1, 300, kInk);         // wholly outside
    box.PSet(508, 0, kInk);                  // just outside
    box.LineBox(-10, -10, 1000, 1000, kInk); // outline outside on every side
    EXPECT_EQ(CountInk(), 508);
    box.Line(-1e30f, 100, 1e30f, 100, kInk); // absurd ends are clipped, not overflowed
    EXPECT_EQ(CountInk(), 2 * 508);
}

TEST_F(Plot, ClsFillsWithBackground) {
    box.SetScale(0, 0, 507, 268);
    box.PSet(3, 3, kInk);
    box.SetBackColour(MakeColour(0, 128, 128));
    box.Cls();
    EXPECT_EQ(box.PixelAt(3, 3), MakeColour(0, 128, 128));
    EXPECT_EQ(box.PixelAt(507, 268), MakeColour(0, 128, 128));
}

TEST_F(Plot, PictureSurvivesHideAndShowAndIsPaintedInsideTheBorder) {
    QWidget window;
    window.resize(600, 300);
    box.setParent(&window);
    box.SetOuterGeometry(32, 8, 512, 273);
    box.SetScale(0, 0, 507, 268);
    box.PSet(100, 50, MakeColour(255, 0, 0));
    window.show();
    window.hide();
    window.show();
    QCoreApplication::processEvents();
    const QImage shot = box.grab().toImage();
    EXPECT_EQ(shot.pixelColor(100 + 2, 50 + 2), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(192, 255, 255));
    EXPECT_NE(shot.pixelColor(0, 0), QColor(192, 255, 255)) << "sunken border";
    box.setParent(nullptr); // the fixture owns the box, not the window
}

namespace {

// Collects what the widget repaints.
struct PaintRecorder : QObject {
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++paints;
            painted += static_cast<QPaintEvent*>(e)->region();
        }
        return false;
    }
    int paints = 0;
    QRegion painted;
};

} // namespace

TEST_F(Plot, ABurstOfDrawingRepaintsOnceTheRegionThatChanged) {
    box.SetScale(0, 0, 507, 268);
    box.show();
    QCoreApplication::processEvents();
    PaintRecorder recorder;
    box.installEventFilter(&recorder);
    box.Line(120, 40, 100, 30, kInk); // ends given right to left, bottom to top
    for (int i = 0; i < 100; ++i) {
        box.PSet(150 + i, 60, kInk);
    }
    box.LineBox(210, 90, 200, 80, kInk);
    QCoreApplication::processEvents();
    const QPoint border(PictureBox::kBorder, PictureBox::kBorder);
    EXPECT_EQ(recorder.paints, 1);
    for (QPoint p : {QPoint(100, 30), QPoint(120, 40), QPoint(150, 60), QPoint(249, 60),
                     QPoint(200, 80), QPoint(210, 90)}) {
        EXPECT_TRUE(recorder.painted.contains(p + border)) << p.x() << "," << p.y();
    }
    EXPECT_FALSE(recorder.painted.contains(QPoint(300, 200) + border));
    box.removeEventFilter(&recorder);
}

TEST_F(Plot, MouseReportsButtonShiftAndUserUnits) {
    box.SetScale(0, 0, 1014, 536); // two units per pixel
    box.show();
    QSignalSpy downs(&box, &PictureBox::MouseDown);
    QTest::mousePress(&box, Qt::RightButton, Qt::ShiftModifier, QPoint(2 + 10, 2 + 20));
    ASSERT_EQ(downs.count(), 1);
    EXPECT_EQ(downs[0][0].toInt(), 2);
    EXPECT_EQ(downs[0][1].toInt(), 1);
    EXPECT_FLOAT_EQ(downs[0][2].toFloat(), 20);
    EXPECT_FLOAT_EQ(downs[0][3].toFloat(), 40);
    QTest::mouseRelease(&box, Qt::RightButton, Qt::ShiftModifier, QPoint(12, 22));
    QTest::mousePress(&box, Qt::MiddleButton, Qt::NoModifier, QPoint(2, 2));
    ASSERT_EQ(downs.count(), 2);
    EXPECT_EQ(downs[1][0].toInt(), 4);
}

namespace {

// The waterfall's design geometry: 513 x 168 outer, 509 x 164 inner, 168
// rows as bands.
struct Waterfall : testing::Test {
    Waterfall() {
        box.SetBackColour(0);
        box.SetOuterGeometry(32, 320, 513, 168);
        box.SetScale(0, 0, 512, 168);
        box.SetRowBands(true);
    }
    PictureBox box;
};

} // namespace

TEST_F(Waterfall, RowsAsBandsLandOnTheTopPixelOfTheirBandAndCoverEveryPixelRow) {
    std::set<int> covered;
    for (int row = 0; row < 168; ++row) {
        const int y = box.ToPixel(0, static_cast<float>(row)).y();
        EXPECT_EQ(y, row * 164 / 168) << row; // floor of the band's top edge
        covered.insert(y);
    }
    EXPECT_EQ(covered.size(), 164u);
    EXPECT_EQ(*covered.rbegin(), 163) << "the last pixel row too";
    EXPECT_EQ(box.ToPixel(0, 168).y(), 164) << "the bottom edge lies outside";
    EXPECT_EQ(box.ToPixel(0, -0.01f).y(), -1);
    EXPECT_EQ(box.ToPixel(0, NAN).y(), -(1 << 24));
    for (int y = 0; y < 164; ++y) {
        EXPECT_EQ(box.ToPixel(0, box.UserY(y)).y(), y) << "a pixel row's centre is in its band";
    }
    // Across, the edges still map to the centres of the edge pixels.
    EXPECT_EQ(box.ToPixel(0, 5).x(), 0);
    EXPECT_EQ(box.ToPixel(512, 5).x(), 508);
    EXPECT_EQ(box.UserX(508), 512);
}

TEST_F(Waterfall, PointsOfARowThatShareAPixelShowTheHighest) {
    constexpr Colour kLow = MakeColour(0, 0, 90);
    constexpr Colour kHigh = MakeColour(0, 200, 0);
    // x = 0 and 0.4 share pixel column 0; rows 42 and 43 share pixel row 41.
    ASSERT_EQ(box.ToPixel(0.4f, 42), box.ToPixel(0, 43));
    box.PSetHighest(0, 42, 0.2f, kLow);
    EXPECT_EQ(box.PixelAt(0, 41), kLow) << "the first point of a pixel is drawn";
    box.PSetHighest(0.4f, 42, 0.7f, kHigh);
    EXPECT_EQ(box.PixelAt(0, 41), kHigh) << "a higher one replaces it";
    box.PSetHighest(0, 42, 0.7f, kLow);
    box.PSetHighest(0.4f, 42, 0.1f, kLow);
    EXPECT_EQ(box.PixelAt(0, 41), kHigh) << "equal and lower ones do not";
    box.PSetHighest(5, 42, 0.1f, kLow);
    EXPECT_EQ(box.PixelAt(box.ToPixel(5, 42).x(), 41), kLow) << "other columns are their own";

    box.EndRow();
    box.PSetHighest(0, 43, 0.1f, kLow);
    EXPECT_EQ(box.PixelAt(0, 41), kLow) << "the next row starts afresh on the same pixel";
    box.Cls();
    box.PSetHighest(0, 43, 0.05f, kHigh);
    EXPECT_EQ(box.PixelAt(0, 41), kHigh) << "so does the row after a clearing";
}
