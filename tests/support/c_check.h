#pragma once
// Checks for the C test programs, which show that a module links by its plain names
// and works when called from C. A failed check says where, what was expected and what
// came, and ends the program with status 1 (CTest reports the failure).

#include <stdio.h>
#include <stdlib.h>

#define C_CHECK(condition)                                                                         \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);          \
            exit(1);                                                                               \
        }                                                                                          \
    } while (0)

// Integer results (statuses, sizes, error codes), shown in decimal and hex.
#define C_CHECK_EQ(actual, expected)                                                               \
    do {                                                                                           \
        long long c_check_actual_ = (long long)(actual);                                           \
        long long c_check_expected_ = (long long)(expected);                                       \
        if (c_check_actual_ != c_check_expected_) {                                                \
            fprintf(stderr, "%s:%d: %s is %lld (0x%llx), expected %s = %lld (0x%llx)\n", __FILE__, \
                    __LINE__, #actual, c_check_actual_, (unsigned long long)c_check_actual_,       \
                    #expected, c_check_expected_, (unsigned long long)c_check_expected_);          \
            exit(1);                                                                               \
        }                                                                                          \
    } while (0)
