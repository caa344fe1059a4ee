// LINEPROBE: a small board program for the harness's own scenarios. It
// drives the caller's line the way TARNWAVE does (modem reset and
// initialisation, a ring answered with escape and answer strings, speed
// from the result digits), talks with the caller line by line, hands the
// call over to a fresh copy of itself, and hangs up as the hang-up
// sequence does. The local console shows each step and the keys pressed.
//
// Caller commands: HANDOVER, BYE. Local keys: F1-F10 and Alt-F10 are
// shown; "q" ends the probe.
#include <string>

#include "core/config_items.h"
#include "core/control.h"
#include "core/modem.h"
#include "core/program.h"

namespace tw {
namespace {

constexpr int ENTRY_PROBE_TAKE_UP = 77;

void show(Session& s, const std::string& text) { s.console.write(text + "\r\n"); }

void wait_a_little(Session& s, double seconds) {
  const int fds[] = {s.console.readable_fd(), s.line.readable_fd()};
  s.clock.wait_readable(fds, seconds);
}

// Everything the modem sends within `seconds` of the first byte.
std::string modem_reply(Session& s, double seconds) {
  double end = s.clock.monotonic() + seconds;
  while (s.line.bytes_waiting() == 0 && s.clock.monotonic() < end) wait_a_little(s, end - s.clock.monotonic());
  s.clock.sleep(0.1);
  std::string reply;
  for (int b; (b = s.line.read_byte()) >= 0;) reply.push_back(static_cast<char>(b));
  return reply;
}

// The local keys as the console decodes them.
bool handle_local_key(Session& s) {
  auto key = s.console.read_key();
  if (!key) return false;
  if (key->extended() && key->scan >= SCAN_F1 && key->scan <= SCAN_F10)
    show(s, "KEY F" + std::to_string(key->scan - SCAN_F1 + 1));
  else if (key->extended() && key->scan == SCAN_ALT_F10)
    show(s, "KEY ALT-F10");
  else if (key->code == 'q')
    throw ShutdownTransfer();
  else
    show(s, "KEY " + std::to_string(key->code));
  return true;
}

void hang_up_line(Session& s) {
  drop_dtr(s);
  s.clock.sleep(1.0);
  check_carrier(s);
  if (s.st.carrier_present) {
    send_modem_escape(s, "+++");
    send_modem_command(s, "ATH0|");
  }
  show(s, "HUNG UP");
}

void talk_with_caller(Session& s) {
  std::string typed;
  s.line.write("Type a line: ");
  double next_check = s.clock.monotonic() + 1.0;
  for (;;) {
    handle_local_key(s);
    int b = s.line.read_byte();
    if (b < 0) {
      if (s.clock.monotonic() >= next_check) {
        next_check = s.clock.monotonic() + 1.0;
        check_carrier(s);
        if (!s.st.carrier_present) {
          show(s, "LOST CARRIER");
          return;
        }
      }
      wait_a_little(s, 1.0);
      continue;
    }
    if (b != '\r') {
      typed.push_back(static_cast<char>(b));
      s.line.write(std::string(1, static_cast<char>(b)));
      continue;
    }
    s.line.write("\r");
    show(s, "CALLER TYPED " + typed);
    if (typed == "BYE") {
      s.line.write("Goodbye\r");
      hang_up_line(s);
      return;
    }
    if (typed == "HANDOVER") {
      s.st.entry_code = ENTRY_PROBE_TAKE_UP;
      hand_over(s, "LINEPROBE");
    }
    s.line.write("You typed " + typed + "\rType a line: ");
    typed.clear();
  }
}

void probe(Session& s) {
  if (s.st.entry_code == ENTRY_PROBE_TAKE_UP) {
    check_carrier(s);
    show(s, std::string("TAKEN UP ") + (s.st.carrier_present ? "ONLINE" : "WITHOUT CARRIER"));
    s.line.write("Still with you\r");
    talk_with_caller(s);
    return;
  }
  s.st.port_number = 1;
  s.st.carrier_bits = 128;
  board_dir(s.st) = ".";
  line_speed(s.st) = "2400";
  open_modem_port(s);
  s.line.flush_input();
  send_modem_command(s, "ATZ|");
  std::string reset = modem_reply(s, 6);
  send_modem_command(s, "ATE0V0Q0S0=0|");
  std::string init = modem_reply(s, 6);
  show(s, reset.find('0') != std::string::npos && init.find('0') != std::string::npos ? "MODEM READY"
                                                                                       : "MODEM FAILED");
  show(s, "WAITING FOR CALL");
  for (;;) {
    if (handle_local_key(s)) continue;
    if (s.line.bytes_waiting() > 0) break;
    wait_a_little(s, 1.0);
  }
  show(s, "RING");
  send_modem_escape(s, "+++");
  send_modem_command(s, "ATA|");
  std::string answer;
  double end = s.clock.monotonic() + 30;
  for (check_carrier(s); !s.st.carrier_present && s.clock.monotonic() < end; check_carrier(s))
    wait_a_little(s, 0.5);
  s.clock.sleep(1.0);
  for (int b; (b = s.line.read_byte()) >= 0;) answer.push_back(static_cast<char>(b));
  const char* speed = answer.find("10") != std::string::npos  ? "2400"
                      : answer.find('5') != std::string::npos ? "1200"
                      : answer.find('2') != std::string::npos ? "0300"
                                                              : "2400";
  if (!s.st.carrier_present) {
    show(s, "NO CARRIER");
    return;
  }
  line_speed(s.st) = speed;
  open_modem_port(s);  // at the caller's speed; the call stays
  show(s, std::string("CONNECT ") + speed);
  s.line.write("Welcome to the line probe\r");
  talk_with_caller(s);
}

}  // namespace
}  // namespace tw

int main(int argc, char** argv) {
  tw::ProgramHooks hooks;
  hooks.body = tw::probe;
  return tw::run_board_program(argc, argv, "LINEPROBE", hooks);
}
