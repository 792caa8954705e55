#include "capture/block_filler.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// A header over a buffer of `samples` samples, guarded by one sentinel
// sample past its end.
struct Block {
    static constexpr std::int16_t kSentinel = -7;
    explicit Block(std::size_t samples) : buffer(samples + 1, kSentinel) {
        header.lpData = reinterpret_cast<char*>(buffer.data());
        header.dwBufferLength = static_cast<std::uint32_t>(samples * 2);
    }
    bool Done() const { return (header.dwFlags.load() & WHDR_DONE) != 0; }
    std::vector<std::int16_t> buffer;
    WAVEHDR header;
};

std::vector<std::int16_t> Ramp(std::size_t count, std::int16_t first) {
    std::vector<std::int16_t> v(count);
    std::iota(v.begin(), v.end(), first);
    return v;
}

void Queue(BlockFiller& filler, Block& block) {
    ASSERT_EQ(BlockFiller::Prepare(&block.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(filler.Add(&block.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
}

} // namespace

TEST(BlockFiller, BlockBoundaryInsideAChunkDropsTheRest) {
    // Chunks of 37 against blocks of 64: the boundary falls at sample 27 of
    // the second chunk; the next block starts with the next chunk.
    BlockFiller filler;
    Block first(64), second(64);
    Queue(filler, first);
    const auto chunk1 = Ramp(37, 1), chunk2 = Ramp(37, 38), chunk3 = Ramp(37, 75);
    filler.Deliver(chunk1.data(), chunk1.size());
    EXPECT_FALSE(first.Done());
    filler.Deliver(chunk2.data(), chunk2.size());
    ASSERT_TRUE(first.Done());
    EXPECT_EQ(first.header.dwBytesRecorded, 128u);
    EXPECT_EQ(std::vector<std::int16_t>(first.buffer.begin(), first.buffer.begin() + 64),
              Ramp(64, 1));
    EXPECT_EQ(first.buffer[64], Block::kSentinel);

    Queue(filler, second);
    filler.Deliver(chunk3.data(), chunk3.size());
    EXPECT_EQ(second.buffer[0], 75);
    EXPECT_EQ(second.buffer[36], 111);
    EXPECT_EQ(second.buffer[37], Block::kSentinel);
    EXPECT_FALSE(second.Done());
}

TEST(BlockFiller, DropsWhatArrivesWhileNothingIsQueued) {
    BlockFiller filler;
    Block block(8);
    const auto early = Ramp(8, 100), later = Ramp(8, 200);
    filler.Deliver(early.data(), early.size());
    Queue(filler, block);
    filler.Deliver(later.data(), later.size());
    ASSERT_TRUE(block.Done());
    EXPECT_EQ(std::vector<std::int16_t>(block.buffer.begin(), block.buffer.begin() + 8), later);
    // Once done, the header is the poller's: more input goes nowhere.
    filler.Deliver(early.data(), early.size());
    EXPECT_EQ(std::vector<std::int16_t>(block.buffer.begin(), block.buffer.begin() + 8), later);
}

TEST(BlockFiller, HeaderRulesAndTheirResults) {
    BlockFiller filler;
    Block a(16), b(16);
    EXPECT_EQ(filler.Add(&a.header, sizeof(WAVEHDR)), WAVERR_UNPREPARED);
    EXPECT_EQ(BlockFiller::Prepare(&a.header, sizeof(WAVEHDR) - 1), MMSYSERR_INVALPARAM);
    EXPECT_EQ(BlockFiller::Prepare(nullptr, sizeof(WAVEHDR)), MMSYSERR_INVALPARAM);
    Queue(filler, a);
    EXPECT_EQ(a.header.dwFlags.load(), WHDR_PREPARED);
    // One header at a time, and a queued one cannot be taken back.
    ASSERT_EQ(BlockFiller::Prepare(&b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(filler.Add(&b.header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(filler.Unprepare(&a.header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(a.header.dwFlags.load(), WHDR_PREPARED);
    const auto input = Ramp(16, 1);
    filler.Deliver(input.data(), input.size());
    EXPECT_EQ(a.header.dwFlags.load(), WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(filler.Unprepare(&a.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(a.header.dwFlags.load(), WHDR_DONE);
}

TEST(BlockFiller, StopHandsBackTheQueuedHeaderAndWritesNothingAfter) {
    BlockFiller filler;
    Block block(64);
    Queue(filler, block);
    const auto input = Ramp(10, 1);
    filler.Deliver(input.data(), input.size());
    filler.Stop();
    EXPECT_TRUE(block.Done());
    EXPECT_EQ(block.header.dwBytesRecorded, 20u);
    filler.Deliver(input.data(), input.size());
    EXPECT_EQ(block.buffer[10], Block::kSentinel);
    // Nor can anything be queued again.
    Block another(8);
    ASSERT_EQ(BlockFiller::Prepare(&another.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(filler.Add(&another.header, sizeof(WAVEHDR)), MMSYSERR_ERROR);
    filler.Deliver(input.data(), input.size());
    EXPECT_EQ(another.buffer[0], Block::kSentinel);
}

TEST(BlockFiller, MissingInputCountsAsSilence) {
    BlockFiller filler;
    Block block(4);
    Queue(filler, block);
    filler.Deliver(nullptr, 4);
    ASSERT_TRUE(block.Done());
    EXPECT_EQ(std::vector<std::int16_t>(block.buffer.begin(), block.buffer.begin() + 4),
              std::vector<std::int16_t>(4, 0));
}
