#include "core/modem.h"

#include <cctype>
#include <cmath>

#include "core/config_items.h"
#include "core/control.h"
#include "core/text_util.h"
#include "platform/line_factory.h"

namespace tw {

namespace {

constexpr double GUARD_SECONDS = 1.1;
constexpr double PACE_SECONDS = 0.1;
constexpr double TILDE_SECONDS = 0.5;
constexpr double CARRIER_RECHECK_SECONDS = 0.1;

bool has_port(const Session& s) { return s.st.port_number != 0; }

// On a fresh start the port line has no back end yet: it is the one the
// board's LINES.CFG names for the configured port.
void bind_port_line(Session& s) {
  auto* port = dynamic_cast<PortLine*>(&s.line);
  if (!port || port->bound()) return;
  std::string why;
  auto back = make_port_back_end(s.st.port_number, board_dir(s.st), &why);
  if (!back) {
    s.console.write("\r\nCOM" + std::to_string(s.st.port_number) + ": " + why + "\r\n");
    throw ShutdownTransfer();
  }
  port->bind(std::move(back));
}

void report_open_failure(Session& s) {
  auto* port = dynamic_cast<PortLine*>(&s.line);
  std::string why = port ? port->failure() : std::string("cannot be opened");
  s.console.write("\r\nCOM" + std::to_string(s.st.port_number) + ": " + why + "\r\n");
}

}  // namespace

int line_cps_for(const Text& speed) {
  std::size_t first = speed.find_first_not_of(' ');
  std::size_t digits = 0;
  while (first != Text::npos && first + digits < speed.size() &&
         std::isdigit(static_cast<unsigned char>(speed[first + digits])))
    ++digits;
  // The first three characters are the figure for every speed of four
  // digits; from 19200 up that would give a tenth of it.
  double cps = digits >= 5 ? text_real_value(speed) / 10.0 : text_real_value(speed.substr(0, 3));
  return static_cast<int>(std::lround(cps));
}

void open_modem_port(Session& s) {
  s.st.line_cps = line_cps_for(line_speed(s.st));
  if (!has_port(s)) return;
  bind_port_line(s);
  s.line.close();
  raise_dtr(s);
  s.line.open(line_speed(s.st));
  if (!s.line.is_open()) report_open_failure(s);
}

void check_carrier(Session& s) {
  SessionState& st = s.st;
  st.carrier_present = TRUE_FLAG;
  int mask = st.carrier_bits;
  if ((s.line.modem_status() & mask) != 0 || !has_port(s) || st.local_session != 0) return;
  // A short drop is no lost carrier: present again on the second reading
  // or, 0.1 second later, on the third.
  if ((s.line.modem_status() & mask) == mask) return;
  s.clock.sleep(CARRIER_RECHECK_SECONDS);
  if ((s.line.modem_status() & mask) == mask) return;
  st.carrier_present = FALSE_FLAG;
}

void send_modem_escape(Session& s, const Text& command) {
  if (!has_port(s)) return;
  s.clock.sleep(GUARD_SECONDS);
  s.line.write_escape(command);
  s.clock.sleep(GUARD_SECONDS);
}

void send_modem_command(Session& s, const Text& command) {
  if (!has_port(s)) return;
  for (char c : command) {
    if (c == '~') {
      s.clock.sleep(TILDE_SECONDS + PACE_SECONDS);
      continue;
    }
    s.clock.sleep(PACE_SECONDS);
    s.line.write(Text(1, c == '|' ? '\r' : c));
  }
}

void raise_dtr(Session& s) {
  if (has_port(s)) s.line.set_dtr(true);
}

void drop_dtr(Session& s) {
  if (has_port(s)) s.line.set_dtr(false);
}

}  // namespace tw
