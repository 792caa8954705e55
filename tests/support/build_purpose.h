// What the build under test is for, in one place.
//
// The normal build checks real-time quality: the share of the input that
// reaches blocks, lost input, the tone in every block, and timings (with
// margins that hold on a machine twice as busy as usual).
//
// A sanitizer build slows the program's threads several times over, so it
// cannot keep real time. It runs the same scenarios for what it is for (data
// races, memory errors, and that each one completes correctly) and leaves
// out the counts and timings that only a program at full speed can keep.
// The build sets SFFT_INSTRUMENTED_BUILD.
#pragma once

#ifndef SFFT_INSTRUMENTED_BUILD
#error "link the test against sfft_build_purpose"
#endif

inline constexpr bool kChecksRealTime = SFFT_INSTRUMENTED_BUILD == 0;
