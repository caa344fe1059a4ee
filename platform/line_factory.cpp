/*
 * Turns the board's settings text into the serial line behind a COM port. The text is parsed into
 * a setting, the setting picks a device or telnet back end, and that back end is wrapped in a
 * PortLine which then owns it. A failure at any of these stages yields an empty result, and its
 * reason travels up through the optional why pointer. A line already open in an earlier program
 * skips the settings and is rebuilt from its descriptor and an info string. Such strings hold
 * space-separated words, so values are escaped going in and unescaped coming out.
 */
#include "platform/line_factory.h"

#include <netdb.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/board_files.h"
#include "platform/serial_tty.h"
#include "platform/telnet_modem.h"

namespace tw {

namespace {

std::string trim(const std::string& t) {
  // Carriage return counts as blank, so settings text with CR LF line ends parses the same.
  std::size_t a = t.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  std::size_t b = t.find_last_not_of(" \t\r");
  return t.substr(a, b - a + 1);
}

std::string upper(std::string t) {
  for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return t;
}

bool all_digits(const std::string& t) {
  // At most six digits, so the atoi calls that follow cannot overflow; signs and empty text are
  // refused as well.
  if (t.empty() || t.size() > 6) return false;
  for (char c : t)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

const char* EXAMPLES = "for example \"COM1 = telnet 127.0.0.1:2323 2400\" or \"COM1 = /dev/ttyS0\"";

// "telnet HOST:PORT [SPEED]"; false with the reason.
bool parse_telnet(const std::string& rest, LineSetting& out, std::string& why) {
  std::istringstream words(rest);
  std::string address, speed, extra;
  words >> address >> speed >> extra;
  if (address.empty() || !extra.empty()) {
    why = "a telnet line is \"telnet ADDRESS:PORT SPEED\"";
    return false;
  }
  // The last colon splits off the port, since an IPv6 host has colons of its own: "[::1]:2323"
  // gives "[::1]" and "2323", and the brackets then come off to leave "::1".
  std::size_t colon = address.rfind(':');
  if (colon == std::string::npos) {
    why = "the telnet address \"" + address + "\" has no port";
    return false;
  }
  std::string host = address.substr(0, colon), port = address.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  // Text that is no number becomes 0 and so fails the same range check as a port out of range.
  int p = all_digits(port) ? std::atoi(port.c_str()) : 0;
  if (host.empty() || p < 1 || p > 65535) {
    why = "the telnet address \"" + address + "\" needs a host and a port from 1 to 65535";
    return false;
  }
  // A missing speed means 2400; an unreadable one becomes 0 and is refused below with those under
  // 300.
  int sp = speed.empty() ? 2400 : (all_digits(speed) ? std::atoi(speed.c_str()) : 0);
  if (sp < 300) {
    why = "the telnet line's speed \"" + speed + "\" is not a speed such as 2400";
    return false;
  }
  std::string reason;
  // Looked up while parsing, so an unknown host is reported with its settings line number.
  out.addresses = look_up_listen_addresses(host, &reason);
  if (out.addresses.empty()) {
    why = "the telnet address \"" + address + "\" names a host that cannot be looked up (" + reason + ")";
    return false;
  }
  out.kind = LineSetting::Kind::Telnet;
  out.host = host;
  out.tcp_port = p;
  out.speed = sp;
  return true;
}

}  // namespace

// Gives every address the host resolves to, in the resolver's order. The port inside each is 0;
// the configured one is kept apart in the setting's tcp_port. An empty host asks for the wildcard
// addresses, though parse_telnet refuses one before it gets here.
std::vector<ListenAddress> look_up_listen_addresses(const std::string& host, std::string* why) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  int rc = getaddrinfo(host.empty() ? nullptr : host.c_str(), "0", &hints, &found);
  std::vector<ListenAddress> addresses;
  if (rc != 0) {
    if (why) *why = gai_strerror(rc);
    return addresses;
  }
  for (addrinfo* a = found; a; a = a->ai_next) {
    // An address larger than the storage would overrun it in the copy.
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    ListenAddress one;
    std::memcpy(&one.address, a->ai_addr, a->ai_addrlen);
    one.length = a->ai_addrlen;
    addresses.push_back(one);
  }
  freeaddrinfo(found);
  if (addresses.empty() && why) *why = "no address to listen on";
  return addresses;
}

// Finds the one line for the given port. Reading goes on after a match, so a second line for the
// same port is an error and not an override.
std::optional<LineSetting> parse_line_setting(const std::string& settings_text, int port_number,
                                              std::string* why) {
  std::string key = "COM" + std::to_string(port_number);
  std::optional<LineSetting> found;
  std::istringstream in(settings_text);
  std::string raw;
  int number = 0;
  auto fail = [&](const std::string& text) {
    if (why) *why = std::string(LINE_SETTINGS_FILE) + " line " + std::to_string(number) + ": " + text;
    return std::nullopt;
  };
  while (std::getline(in, raw)) {
    ++number;
    std::string line = trim(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) return fail("expected \"COMn = line\", " + std::string(EXAMPLES));
    std::string name = upper(trim(line.substr(0, eq)));
    std::string value = trim(line.substr(eq + 1));
    // Checked before the port is compared, so a misspelt name on any line read fails the lookup
    // for either port. The value of the other port's line is not examined.
    if (name != "COM1" && name != "COM2") return fail("\"" + name + "\" is not COM1 or COM2");
    if (name != key) continue;
    if (found) return fail(key + " is set twice");
    LineSetting setting;
    std::string first = upper(value.substr(0, value.find_first_of(" \t")));
    if (first == "TELNET") {
      std::string reason;
      // Upper-casing keeps the length, so the size of first also marks where the rest of the
      // original text begins, its case untouched.
      if (!parse_telnet(value.substr(first.size()), setting, reason)) return fail(reason);
    } else if (!value.empty() && value[0] == '/') {
      setting.kind = LineSetting::Kind::Device;
      setting.device = value;
    } else {
      return fail(key + " must name a device path or a telnet line, " + std::string(EXAMPLES));
    }
    found = setting;
  }
  // Errors in the text have returned already, so this reason cannot overwrite a more exact one.
  if (!found && why)
    *why = std::string(LINE_SETTINGS_FILE) + " has no line for " + key + ": add one, " + EXAMPLES;
  return found;
}

std::unique_ptr<LineBackEnd> make_port_back_end(int port_number, const std::string& board_dir,
                                                std::string* why) {
  std::string name = board_dir.empty() ? std::string(LINE_SETTINGS_FILE)
                                       : board_dir + "\\" + LINE_SETTINGS_FILE;
  auto text = files::read_all(name);
  if (!text) {
    if (why)
      *why = std::string(LINE_SETTINGS_FILE) + " is missing from the board directory " + board_dir +
             ": it tells which line each COM port is, " + EXAMPLES;
    return nullptr;
  }
  // The parser fills in why itself, so a null return needs no further text.
  auto setting = parse_line_setting(*text, port_number, why);
  if (!setting) return nullptr;
  if (setting->kind == LineSetting::Kind::Device) return std::make_unique<SerialTty>(setting->device);
  TelnetModemSettings t;
  t.host = setting->host;
  t.tcp_port = setting->tcp_port;
  t.speed = setting->speed;
  t.addresses = setting->addresses;
  return std::make_unique<TelnetModemLine>(t);
}

std::unique_ptr<SerialLine> make_port_line(int port_number, const std::string& board_dir,
                                           std::string* why) {
  auto back = make_port_back_end(port_number, board_dir, why);
  if (!back) return nullptr;
  return std::make_unique<PortLine>(std::move(back));
}

// The first word of info names the kind of line. A negative descriptor or another kind gives a
// PortLine without a back end, so the result is never null.
std::unique_ptr<SerialLine> take_up_line(int fd, const std::string& info) {
  std::string kind = info.substr(0, info.find(' '));
  if (fd >= 0 && kind == "telnet") return std::make_unique<PortLine>(TelnetModemLine::take_up(fd, info));
  if (fd >= 0 && kind == "tty") return std::make_unique<PortLine>(SerialTty::take_up(fd, info));
  // A fresh start: the port is bound when it is first opened.
  return std::make_unique<PortLine>();
}

// Spaces, "=" and "%" are among the bytes escaped, so a value stays one word and decodes
// unambiguously: "a b%" becomes "a%20b%25".
std::string encode_info_value(const std::string& value) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '.' || c == '/' || c == ':' || c == '_' || c == '-' || c == ',') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 15]);
    }
  }
  return out;
}

// The first word starting with "key=" wins: key "host" in "telnet host=a%20b" gives "a b".
std::string info_value(const std::string& info, const std::string& key) {
  std::istringstream words(info);
  std::string word;
  std::string prefix = key + "=";
  while (words >> word) {
    if (word.compare(0, prefix.size(), prefix) != 0) continue;
    std::string v = word.substr(prefix.size()), out;
    for (std::size_t i = 0; i < v.size(); ++i) {
      // An escape needs two characters after the percent sign; a cut-off one such as "%2" at the
      // end is copied as it stands.
      if (v[i] == '%' && i + 2 < v.size()) {
        out.push_back(static_cast<char>(std::strtol(v.substr(i + 1, 2).c_str(), nullptr, 16)));
        i += 2;
      } else {
        out.push_back(v[i]);
      }
    }
    return out;
  }
  // An absent key and an empty value look the same to the caller.
  return {};
}

}  // namespace tw
