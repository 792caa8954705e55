#include "capture/block_filler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <numeric>
#include <ostream>
#include <string>
#include <thread>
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

TEST(BlockFiller, BlockBoundaryInsideAChunkCarriesTheRest) {
    // Chunks of 37 against blocks of 64: the boundary falls at sample 27 of
    // the second chunk; the next block starts with that chunk's last 10.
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
    EXPECT_FALSE(second.Done());
    filler.Deliver(chunk3.data(), chunk3.size());
    EXPECT_EQ(std::vector<std::int16_t>(second.buffer.begin(), second.buffer.begin() + 47),
              Ramp(47, 65));
    EXPECT_EQ(second.buffer[47], Block::kSentinel);
    EXPECT_FALSE(second.Done());
}

namespace {

// A window thread that re-queues at once: after every chunk it collects each
// completed block and queues the other buffer, as often as blocks complete.
struct PromptWindow {
    explicit PromptWindow(std::size_t blockSamples) : a(blockSamples), b(blockSamples) {}

    void Start(BlockFiller& filler) { Queue(filler, a); }

    void Deliver(BlockFiller& filler, const std::int16_t* samples, std::size_t count) {
        filler.Deliver(samples, count);
        for (Block* current = next == 0 ? &a : &b; current->Done(); current = next == 0 ? &a : &b) {
            const auto* data = current->buffer.data();
            recorded.insert(recorded.end(), data, data + current->header.dwBufferLength / 2);
            ASSERT_EQ(filler.Unprepare(&current->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
            ++blocks;
            next = 1 - next;
            Queue(filler, next == 0 ? a : b);
        }
    }

    Block a, b;
    int next = 0;
    int blocks = 0;
    std::vector<std::int16_t> recorded;
};

struct CarryCase {
    const char* name;
    std::size_t blockSamples;
    std::size_t chunkSamples;
};

void PrintTo(const CarryCase& c, std::ostream* out) {
    *out << c.name << ": blocks of " << c.blockSamples << ", chunks of " << c.chunkSamples;
}

class BlockFillerCarry : public testing::TestWithParam<CarryCase> {};

} // namespace

// Whatever the chunk length against the block length, a window that
// re-queues at once loses no sample: the blocks together are the input.
TEST_P(BlockFillerCarry, PromptQueueingLosesNothing) {
    const CarryCase c = GetParam();
    BlockFiller filler;
    PromptWindow window(c.blockSamples);
    window.Start(filler);
    const std::size_t total = 6 * c.blockSamples + c.chunkSamples * 3;
    const auto input = Ramp(total, 1);
    for (std::size_t at = 0; at < total; at += c.chunkSamples) {
        window.Deliver(filler, input.data() + at, std::min(c.chunkSamples, total - at));
    }
    const std::size_t whole = total / c.blockSamples;
    ASSERT_EQ(window.blocks, static_cast<int>(whole));
    EXPECT_EQ(window.recorded,
              std::vector<std::int16_t>(input.begin(), input.begin() + whole * c.blockSamples));
}

INSTANTIATE_TEST_SUITE_P(
    ChunkAgainstBlock, BlockFillerCarry,
    testing::Values(
        CarryCase{"ChunkShorterNotDividing", 64, 37}, CarryCase{"ChunkEqualsBlock", 64, 64},
        CarryCase{"ChunkOfThreeAndAHalfBlocks", 64, 224}, CarryCase{"ChunkOfManyBlocks", 64, 1024},
        CarryCase{"ChunkFillsTheCarryExactly", 64, 64 + BlockFiller::kCarryCapacity},
        CarryCase{"LongBlockOddChunk", 16384, 1023}, CarryCase{"OneSampleBlocks", 1, 5}),
    [](const testing::TestParamInfo<CarryCase>& info) { return std::string(info.param.name); });

// Of a rest longer than the carry, the samples right after the block are
// dropped: what is kept must end where the input goes on, or the block that
// takes the last of it would have a gap inside.
TEST(BlockFiller, ARestLongerThanTheCarryLosesOnlyItsStart) {
    BlockFiller filler;
    PromptWindow window(64);
    window.Start(filler);
    const std::size_t chunk = 64 + BlockFiller::kCarryCapacity + 10;
    const auto input = Ramp(chunk, 1);
    window.Deliver(filler, input.data(), input.size());
    ASSERT_EQ(window.blocks, static_cast<int>(1 + BlockFiller::kCarryCapacity / 64));
    std::vector<std::int16_t> expected(input.begin(), input.begin() + 64);
    expected.insert(expected.end(), input.begin() + 74, input.end());
    EXPECT_EQ(window.recorded, expected);
    // The block now queued waits for new input.
    const auto more = Ramp(64, 5000);
    window.Deliver(filler, more.data(), more.size());
    EXPECT_EQ(std::vector<std::int16_t>(window.recorded.end() - 64, window.recorded.end()), more);
}

// Pieces of one hand-over that overflow the carry push its oldest samples
// out: the next block still goes on without a gap into what follows. A
// piece that overflows the carry on its own keeps only its own end.
TEST(BlockFiller, AnOverflowingHandOverKeepsItsNewestSamples) {
    constexpr std::size_t kCarry = BlockFiller::kCarryCapacity;
    for (const std::size_t piece : {kCarry - 50, kCarry + 30}) {
        SCOPED_TRACE(testing::Message() << "a second piece of " << piece);
        // The second piece must come within the hand-over: tried again
        // should the scheduler have held this thread past it.
        bool judged = false;
        for (int attempt = 0; attempt < 10 && !judged; ++attempt) {
            BlockFiller filler;
            Block first(64), second(kCarry + 64);
            Queue(filler, first);
            const auto input = Ramp(164 + piece + 64, 1);
            const auto completed = std::chrono::steady_clock::now();
            filler.Deliver(input.data(), 164); // completes the block, keeps 100
            ASSERT_TRUE(first.Done());
            filler.Deliver(input.data() + 164, piece);
            if (std::chrono::steady_clock::now() - completed >= BlockFiller::kSameHandOver) {
                continue;
            }
            Queue(filler, second);
            filler.Deliver(input.data() + 164 + piece, 64);
            ASSERT_TRUE(second.Done());
            EXPECT_EQ(std::vector<std::int16_t>(second.buffer.begin(), second.buffer.end() - 1),
                      std::vector<std::int16_t>(input.end() - (kCarry + 64), input.end()));
            judged = true;
        }
        EXPECT_TRUE(judged) << "no two deliveries came within one hand-over in ten tries";
    }
}

// Input that the device lost is silence, also where it runs on past a
// block boundary.
TEST(BlockFiller, SilenceIsCarriedLikeSamples) {
    BlockFiller filler;
    PromptWindow window(8);
    window.Start(filler);
    const auto after = Ramp(8, 50);
    window.Deliver(filler, nullptr, 12);
    window.Deliver(filler, after.data(), after.size());
    std::vector<std::int16_t> expected(12, 0);
    expected.insert(expected.end(), after.begin(), after.begin() + 4);
    EXPECT_EQ(window.recorded, expected);
}

// The carry is the rest of the chunk that completed a block. A further
// piece of the same hand-over (a server may split one fragment into several
// deliveries microseconds apart) joins it, and the carry starts the next
// block. A chunk that comes later while nothing is queued is dropped, and
// the carry with it: the next block starts with the input after the loss.
TEST(BlockFiller, BetweenBlocksOnlyTheRestOfTheSameHandOverIsKept) {
    using namespace std::chrono_literals;
    struct Case {
        const char* what;
        std::chrono::milliseconds after; // from the completing chunk
        bool kept;
    };
    for (const Case c : {Case{"a second piece at once", 0ms, true},
                         Case{"a chunk well after", BlockFiller::kSameHandOver * 10, false}}) {
        SCOPED_TRACE(c.what);
        // A piece meant to come at once is tried again should the scheduler
        // have held this thread past the hand-over's few milliseconds.
        bool judged = false;
        for (int attempt = 0; attempt < 10 && !judged; ++attempt) {
            BlockFiller filler;
            Block first(64), second(64);
            Queue(filler, first);
            const auto chunk = Ramp(100, 1), between = Ramp(10, 200), later = Ramp(70, 300);
            const auto completed = std::chrono::steady_clock::now();
            filler.Deliver(chunk.data(), chunk.size());
            ASSERT_TRUE(first.Done());
            std::this_thread::sleep_for(c.after);
            filler.Deliver(between.data(), between.size());
            if (c.kept &&
                std::chrono::steady_clock::now() - completed >= BlockFiller::kSameHandOver) {
                continue;
            }
            Queue(filler, second);
            filler.Deliver(later.data(), later.size());
            ASSERT_TRUE(second.Done());
            std::vector<std::int16_t> expected;
            if (c.kept) {
                expected = Ramp(36, 65);
                expected.insert(expected.end(), between.begin(), between.end());
            }
            expected.insert(expected.end(), later.begin(), later.begin() + (64 - expected.size()));
            EXPECT_EQ(std::vector<std::int16_t>(second.buffer.begin(), second.buffer.begin() + 64),
                      expected);
            judged = true;
        }
        EXPECT_TRUE(judged) << "no two deliveries came within one hand-over in ten tries";
    }
}

// A stop throws the carry away with everything else: nothing is written
// into any buffer after it.
TEST(BlockFiller, StopDiscardsTheCarry) {
    BlockFiller filler;
    Block first(4), second(4);
    Queue(filler, first);
    const auto chunk = Ramp(10, 1);
    filler.Deliver(chunk.data(), chunk.size());
    ASSERT_TRUE(first.Done());
    filler.Stop();
    ASSERT_EQ(BlockFiller::Prepare(&second.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(filler.Add(&second.header, sizeof(WAVEHDR)), MMSYSERR_ERROR);
    EXPECT_FALSE(second.Done());
    EXPECT_EQ(second.buffer[0], Block::kSentinel);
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

// The device's thread and the window's thread at once, with chunks of every
// kind of length: blocks keep the input's order, inside and across blocks,
// and a stop ends it all. Run under ThreadSanitizer this also checks the
// hand-over of the buffers and the carry.
TEST(BlockFiller, ConcurrentDeliveryKeepsTheInputsOrder) {
    BlockFiller filler;
    constexpr std::size_t kBlock = 96;
    // Values 1 .. 30000 increase throughout, so order is visible.
    const auto input = Ramp(30000, 1);
    std::atomic<bool> stop{false};
    Block a(kBlock), b(kBlock);
    // The block the window's thread waits for. The device moves on through
    // the input only while that block is unfinished, so however long the
    // scheduler keeps the window's thread away, the input lasts all passes;
    // a chunk may still meet the moments around a queueing.
    std::atomic<Block*> waitedFor{nullptr};
    std::thread device([&] {
        const std::size_t lengths[] = {1, 37, 96, 250, 7, 600};
        std::size_t at = 0;
        for (std::size_t i = 0; at < input.size() && !stop.load();) {
            const Block* block = waitedFor.load();
            if (block != nullptr && !block->Done()) {
                const std::size_t n = std::min(lengths[i++ % 6], input.size() - at);
                filler.Deliver(input.data() + at, n);
                at += n;
            }
            std::this_thread::yield();
        }
    });
    std::vector<std::vector<std::int16_t>> blocks;
    for (int pass = 0; pass < 40; ++pass) {
        Block& block = pass % 2 == 0 ? a : b;
        Queue(filler, block);
        waitedFor = &block;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while ((block.header.dwFlags.load(std::memory_order_acquire) & WHDR_DONE) == 0 &&
               std::chrono::steady_clock::now() < limit) {
            std::this_thread::yield();
        }
        if (!block.Done()) {
            break; // reported below, once the device's thread has ended
        }
        waitedFor = nullptr;
        blocks.emplace_back(block.buffer.begin(), block.buffer.begin() + kBlock);
        ASSERT_EQ(filler.Unprepare(&block.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    filler.Stop();
    stop = true;
    device.join();

    // Each pass uses at most a block and a chunk of the input.
    ASSERT_EQ(blocks.size(), 40u);
    std::int16_t last = 0;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        for (std::size_t i = 0; i < kBlock; ++i) {
            ASSERT_GT(blocks[k][i], last) << "block " << k << " sample " << i;
            last = blocks[k][i];
        }
    }
}
