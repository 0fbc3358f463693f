// The fixed records of a Session: steps, rows, patterns, signatures and song
// entries. They are stored in song archives as their raw bytes, so their layout
// is fixed here (little-endian host, natural alignment) and checked at compile
// time. The sequencer clock reads some of these fields on the render thread
// while the main thread writes them; those fields are one aligned byte or
// 32-bit word and are accessed through std::atomic_ref (see Session).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "Session records are stored as little-endian bytes");

constexpr int kSessionPatternCount = 45;
constexpr int kSessionRowCount = 40;
constexpr int kSessionStepCount = 32;
constexpr int kSessionSongLength = 1024;
// Rows a new pattern fills with accent 1.0; the rest stay all zero.
constexpr int kSessionInitialisedRows = 30;

struct StepStruct {
  uint8_t event;       // 0 or 1: the step triggers its row's source
  uint8_t padding[3];  // zero in new documents
  float accent;
};

struct TrackStruct {
  StepStruct steps[kSessionStepCount];
};

struct PatternStruct {
  TrackStruct tracks[kSessionRowCount];
  int32_t pageCount;  // stored, never used
  int32_t stepCount;  // 16 or 32 (1..32 as read)
};

struct SignatureStruct {
  int32_t stepTime;
  int32_t timeUnit;
};

struct SongStruct {
  int32_t repeat;
  int32_t patternIndex;
};

static_assert(sizeof(StepStruct) == 8 && offsetof(StepStruct, event) == 0 &&
              offsetof(StepStruct, accent) == 4);
static_assert(sizeof(TrackStruct) == 256);
static_assert(sizeof(PatternStruct) == 10248 && offsetof(PatternStruct, pageCount) == 10240 &&
              offsetof(PatternStruct, stepCount) == 10244);
static_assert(sizeof(SignatureStruct) == 8 && offsetof(SignatureStruct, timeUnit) == 4);
static_assert(sizeof(SongStruct) == 8 && offsetof(SongStruct, patternIndex) == 4);
static_assert(sizeof(PatternStruct) * kSessionPatternCount == 461160);
static_assert(sizeof(SignatureStruct) * kSessionPatternCount == 360);
static_assert(sizeof(SongStruct) * kSessionSongLength == 8192);
