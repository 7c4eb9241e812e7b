#include "output/written_names.h"

namespace zk {
namespace {

// FNV-1a of the name's characters, cut to a slot.
std::size_t firstSlot(const TraceFileName &name) {
  std::uint64_t hash = 0xCBF29CE484222325u;
  for (const char c : name)
    hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3u;
  return static_cast<std::size_t>(hash) & (kWrittenNameSlots - 1);
}

// The slot that holds `name`, or the free slot where it belongs: the slots
// after its first, in turn, up to the first free one.
std::size_t slotOf(const WrittenNames &written, const TraceFileName &name) {
  std::size_t slot = firstSlot(name);
  while (written.slots[slot] != 0 && written.names[written.slots[slot] - 1] != name)
    slot = (slot + 1) & (kWrittenNameSlots - 1);
  return slot;
}

} // namespace

bool wasWrittenBefore(const WrittenNames &written, const TraceFileName &name) {
  return written.slots[slotOf(written, name)] != 0;
}

void recordWrittenName(WrittenNames &written, const TraceFileName &name) {
  const std::size_t slot = slotOf(written, name);
  if (written.count >= kMaxTraceFiles || written.slots[slot] != 0)
    return;
  written.names[static_cast<std::size_t>(written.count)] = name;
  written.slots[slot] = static_cast<std::uint16_t>(++written.count);
}

} // namespace zk
