#pragma once
// The 48-bit linear congruential generator of the C library's drand48 family, as POSIX
// defines it, with a state of its own: the same seeds give the same numbers as
// srand48()/lrand48() on every platform, so recorded rounds replay exactly.
#include <cstdint>

class Random48 {
public:
    // As srand48(): only the low 32 bits of the seed count.
    void seed(long value);
    // As lrand48(): the next number, from 0 to 2^31 - 1.
    long next();

private:
    // An unseeded generator starts where the C library's does before any seed.
    uint64_t state_ = 0;
};
