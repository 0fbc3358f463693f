// WAVE header repair: see WaveHeaderRepair.h.
#include "importexport/recording/WaveHeaderRepair.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace {

struct File {
  int fd;
  ~File() {
    if (fd >= 0) close(fd);
  }
};

// A short read counts as a failure, so no caller works on bytes that were not filled.
bool readAt(int fd, uint64_t at, void* into, size_t n) {
  return pread(fd, into, n, off_t(at)) == ssize_t(n);
}

uint32_t little32(const unsigned char* b) {
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

bool writeLittle32(int fd, uint64_t at, uint64_t value) {
  const unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                              static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  return pwrite(fd, b, 4, off_t(at)) == 4;
}

}  // namespace

bool WaveHeaderRepair::fitToFile(const std::string& path) {
  File file{open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW)};
  struct stat st {};
  if (file.fd < 0 || fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const uint64_t size = uint64_t(st.st_size);
  unsigned char riff[12];
  if (!readAt(file.fd, 0, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0)
    return false;

  uint64_t blockAlign = 0, dataStart = 0;
  for (uint64_t at = 12; at + 8 <= size;) {
    unsigned char chunk[8];
    if (!readAt(file.fd, at, chunk, sizeof chunk)) return false;
    const uint64_t length = little32(chunk + 4);
    // The length stored in the data chunk is not used: it is the value to be corrected. The walk
    // ends here, so a format chunk has to come earlier.
    if (std::memcmp(chunk, "data", 4) == 0) {
      dataStart = at + 8;
      break;
    }
    unsigned char align[2];
    if (std::memcmp(chunk, "fmt ", 4) == 0 && length >= 14 && readAt(file.fd, at + 8 + 12, align, 2))
      blockAlign = uint64_t(align[0]) | uint64_t(align[1]) << 8;
    // Chunks start on even offsets, so an odd length has a pad byte behind it: 15 bytes move on by
    // 8 + 15 + 1 = 24. The 64-bit position cannot wrap on a 32-bit length.
    at += 8 + length + (length & 1);
  }
  if (dataStart == 0 || blockAlign == 0) return false;

  // Whole frames only, and no more than the 32-bit RIFF size can announce.
  const uint64_t room = (0xFFFFFFFFull - (dataStart - 8)) / blockAlign * blockAlign;
  // With data starting at 44, 4-byte frames and a file of 1050 bytes, 1006 bytes follow the start:
  // 251 frames, 1004 bytes. The file is cut to 1048, and the sizes written are 1004 for the data
  // and 1040 for RIFF, which leaves out its own first 8 bytes.
  uint64_t data = (size - dataStart) / blockAlign * blockAlign;
  if (data > room) data = room;
  if (dataStart + data < size && ftruncate(file.fd, off_t(dataStart + data)) != 0) return false;
  return writeLittle32(file.fd, dataStart - 4, data) && writeLittle32(file.fd, 4, dataStart - 8 + data) &&
         fsync(file.fd) == 0;
}
