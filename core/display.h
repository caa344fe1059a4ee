// Paged output and display files.
#pragma once

#include "core/session.h"

namespace tw {

void check_page_break(Session& s);
void show_text_line(Session& s);   // shows scratch_text
void check_output_keys(Session& s);
void pause_output(Session& s);
void show_text_file(Session& s);   // shows the DisplayFile named by file_name

}  // namespace tw
