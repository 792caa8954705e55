// The libpulse backend's fragment size, which needs no server.
#include "capture/pulse_wave_in.h"

#include <gtest/gtest.h>

// A quarter of the block, but no less than 32 ms (PipeWire glitches when a
// client asks for much less than its 21 ms quantum) and no more than 128 ms.
TEST(PulseFragments, AQuarterBlockBetween32And128Milliseconds) {
    struct Case {
        std::uint32_t blockBytes, fragmentBytes;
    };
    for (const Case c : {Case{2, 512}, Case{128, 512}, Case{2048, 512}, Case{2052, 512},
                         Case{4096, 1024}, Case{4100, 1024}, Case{6000, 1500}, Case{6004, 1500},
                         Case{8192, 2048}, Case{131072, 2048}}) {
        EXPECT_EQ(PulseWaveIn::FragmentBytes(c.blockBytes), c.fragmentBytes)
            << "blocks of " << c.blockBytes << " bytes";
    }
}
