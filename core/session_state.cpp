#include "core/session_state.h"

namespace tw {

void assign_first_values(SessionState& s) {
  (void)s;  // filled in by the foundation
}

}  // namespace tw
