// Reads a screenshot of the running analyser and checks that a tone of a
// given frequency shows where it should: the spectrum trace's highest point
// and the waterfall's brightest column both at the tone's bin. With "plot"
// after N only the spectrum is checked: at the largest sizes a waterfall row
// holds many bins per pixel, and one row is all that a few seconds give.
//
// usage: shot-check SHOT.png WINDOW-X WINDOW-Y TONE-HZ N [plot]
#include <QImage>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

// Inner drawing areas in the window's client coordinates (outer box + 2 px border).
constexpr int kDisplayX = 32 + 2, kDisplayY = 8 + 2, kDisplayW = 508, kDisplayH = 269;
constexpr int kWfallX = 32 + 2, kWfallY = 320 + 2, kWfallW = 509, kWfallH = 164;
constexpr int kSlack = 2; // pixels: the window's main lobe is a few bins wide

// The pictures put x = 0 on the centre of their first pixel column and
// x = N/2 on the centre of their last.
int ExpectedColumn(double bin, int halfN, int width) {
    return static_cast<int>(std::lround(bin * (width - 1) / halfN));
}

// The middle of the run of values within `tolerance` of the one at column
// `at`. At small sizes a bin is many pixels wide: the peak's box and its
// waterfall mark are flat across the bin, centred on it.
template <typename T> int MiddleOfRun(const std::vector<T>& values, int at, T tolerance = 0) {
    const auto near = [&](int x) { return std::abs(values[x] - values[at]) <= tolerance; };
    int left = at;
    int right = at;
    while (left > 0 && near(left - 1)) {
        --left;
    }
    while (right + 1 < static_cast<int>(values.size()) && near(right + 1)) {
        ++right;
    }
    return (left + right) / 2;
}

// Light that two waterfall rows can add to a column: the row being drawn
// when the shot was taken, at N = 64 over a hundred rows a second, and the
// one it overwrites may differ from the rest across a plateau.
constexpr long kTwoRowsOfLight = 2 * 3 * 255;

} // namespace

int main(int argc, char** argv) {
    const bool plotOnly = argc == 7 && std::string_view(argv[6]) == "plot";
    if (argc != 6 && !plotOnly) {
        std::fprintf(stderr, "usage: shot-check SHOT.png WINDOW-X WINDOW-Y TONE-HZ N [plot]\n");
        return 2;
    }
    const QImage shot(argv[1]);
    const int wx = std::atoi(argv[2]);
    const int wy = std::atoi(argv[3]);
    const double toneHz = std::atof(argv[4]);
    const int n = std::atoi(argv[5]);
    if (shot.isNull()) {
        std::fprintf(stderr, "shot-check: cannot read %s\n", argv[1]);
        return 2;
    }
    const double bin = toneHz * n / 8000.0;

    // Spectrum: the black trace's topmost pixel in each column; the peak is
    // the column where it stands highest.
    int peakColumn = -1;
    int peakTop = kDisplayH;
    std::vector<int> tops(kDisplayW, kDisplayH);
    for (int x = 0; x < kDisplayW; ++x) {
        for (int y = 0; y < kDisplayH; ++y) {
            if ((shot.pixel(wx + kDisplayX + x, wy + kDisplayY + y) & 0xFFFFFF) == 0) {
                tops[x] = y;
                break;
            }
        }
        if (tops[x] < peakTop) {
            peakTop = tops[x];
            peakColumn = x;
        }
    }
    if (peakColumn >= 0) {
        peakColumn = MiddleOfRun(tops, peakColumn);
    }

    // Waterfall: the column with the most light summed over all rows.
    int brightColumn = -1;
    long brightest = -1;
    long total = 0;
    std::vector<long> sums(kWfallW, 0);
    for (int x = 0; x < kWfallW; ++x) {
        long& sum = sums[x];
        for (int y = 0; y < kWfallH; ++y) {
            const QRgb p = shot.pixel(wx + kWfallX + x, wy + kWfallY + y);
            sum += qRed(p) + qGreen(p) + qBlue(p);
        }
        total += sum;
        if (sum > brightest) {
            brightest = sum;
            brightColumn = x;
        }
    }
    brightColumn = MiddleOfRun(sums, brightColumn, kTwoRowsOfLight);

    const int wantPeak = ExpectedColumn(bin, n / 2, kDisplayW);
    const int wantBright = ExpectedColumn(bin, n / 2, kWfallW);
    std::printf("spectrum peak at column %d (top %d), expected %d; waterfall brightest column "
                "%d, expected %d\n",
                peakColumn, peakTop, wantPeak, brightColumn, wantBright);
    bool ok = true;
    if (std::abs(peakColumn - wantPeak) > kSlack || peakTop >= kDisplayH - 10) {
        std::printf("FAIL: the spectrum's peak is not at the tone\n");
        ok = false;
    }
    if (!plotOnly && (total == 0 || std::abs(brightColumn - wantBright) > kSlack)) {
        std::printf("FAIL: the waterfall's brightest column is not at the tone\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
