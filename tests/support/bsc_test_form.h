// The test form of the browse-information library for the import tests.
#pragma once
#include <gtest/gtest.h>

#include "platform/bsc.h"

// The test form is on while the object lives.
struct BscTestForm {
    BscTestForm() { bsc_test_form(true); }
    ~BscTestForm()
    {
        bsc_test_form(false);
        bsc_test_set_call_hook(nullptr);
    }
    BscTestForm(const BscTestForm &) = delete;
    BscTestForm &operator=(const BscTestForm &) = delete;
};

// Every handle is closed and every array given back.
inline void expect_bsc_released()
{
    EXPECT_EQ(bsc_test_open_handles(), 0);
    EXPECT_EQ(bsc_test_live_arrays(), 0);
}
