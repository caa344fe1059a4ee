// Placeholder; the foundation fills it in.
#include "core/program.h"

#include "core/control.h"

namespace tw {

void hand_over(Session&, const Text& program) {
  throw HandOverTransfer(program, HandoverKind::HANDOVER_KEEP_STATE);
}
void start_fresh(Session&, const Text& program) {
  throw HandOverTransfer(program, HandoverKind::HANDOVER_FRESH_START);
}

}  // namespace tw
