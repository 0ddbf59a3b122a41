// A process that collects, reads and indexes a library once and ends: the whole-process
// figure of the index benchmark, set against ripgrep reading the same files. Links the
// core library only, as light to start as a command-line tool. Prints the growth of its
// peak resident set over the baseline taken before the build, in kilobytes, and the number
// of notes; with a second argument, also what the heap holds.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/index/HeapReserve.h"
#include "core/index/NoteCollector.h"
#include "core/index/NoteIndex.h"

namespace {

// A field of /proc/self/status in kilobytes, read with plain system calls: the figure
// counts nothing a file object would set up.
long long statusKb(const char* field) {
  const int fd = ::open("/proc/self/status", O_RDONLY);
  if (fd < 0) return 0;
  char text[8192];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return 0;
  text[n] = 0;
  const char* at = std::strstr(text, field);
  return at ? std::atoll(at + std::strlen(field)) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  HeapReserve::tuneAllocator();
  const QString root = QString::fromLocal8Bit(argv[1]);
  const VaultConfig config{root, root + "/Main.md", root + "/state.json", StorageLayout::library};
  const long long baseline = statusKb("VmRSS:");
  // The peak is set back to the present resident set, so it measures the build alone.
  if (const int fd = ::open("/proc/self/clear_refs", O_WRONLY); fd >= 0) {
    if (::write(fd, "5", 1) != 1) std::fprintf(stderr, "peak not reset\n");
    ::close(fd);
  }
  // As the application's first build: notes are read while the walk still lists folders.
  NoteIndex::ReadAhead ahead(NoteCollector::maxFiles);
  const QList<NoteSource> sources = NoteCollector::collect(
      config, {}, NoteEnumerator::PageNames{"Privat", "Arbeit"}, {}, nullptr, &ahead);
  const NoteIndex index = NoteIndex::fromFiles(sources, {}, nullptr, &ahead);
  std::printf("%lld %lld\n", statusKb("VmHWM:") - baseline, qlonglong(index.notes().size()));
  if (argc > 2) {  // what the heap holds, for looking into the figure
    const struct mallinfo2 m = mallinfo2();
    qint64 text = 0;
    for (const IndexedNote& n : index.notes()) text += n.lines.utf8().size();
    // Texts read together lie in blocks of their own, outside the heap.
    std::printf("heap in use %zu KB; the notes' texts %lld KB\n", (m.uordblks + m.hblkhd) / 1024,
                text / 1024);
  }
  std::fflush(stdout);
  // Ends without freeing: a process that only builds has nothing to tidy.
  ::_exit(0);
}
