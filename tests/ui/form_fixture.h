#pragma once

#include "ui/form1.h"

#include <gtest/gtest.h>

// A window at its design state whose end-of-program action only counts.
struct FormTest : testing::Test {
    int ends = 0;
    Form1 form{[this] { ++ends; }};
};
