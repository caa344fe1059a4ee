// A small board for the transfer-file editor's tests: the mail tests'
// board (a temporary board directory, a local session over the fakes,
// keys typed one at a time as the program waits, the user file writer)
// with three transfer sections, their field labels and the sysop on line.
#pragma once

#include <string>
#include <vector>

#include "core/records.h"
#include "mail/tests/mail_fixture.h"
#include "sysop/catalog/catalog.h"

namespace tw::testing {

using Lines = std::vector<std::string>;

// A transfer record's eight lines.
inline Lines xfer(std::string name, std::string d1 = "A file", std::string uploader = "John Smith",
                  std::string bytes = "1000", std::string d2 = "  ", std::string d3 = "  ") {
  return {std::move(name), std::move(bytes), "01 Dec 26", std::move(uploader), "3", std::move(d1), std::move(d2),
          std::move(d3)};
}
inline Lines deleted_record() { return Lines(8, " "); }

class CatalogBoard : public MailBoard {
 protected:
  void SetUp() override {
    MailBoard::SetUp();
    SessionState& st = s.st;
    const char* names[] = {"", "General", "Utilities", "Archives"};
    for (int k = 1; k <= 3; ++k) {
      const fs::path d = root / "XFER" / std::string(1, static_cast<char>('A' + k - 1));
      fs::create_directories(d);
      st.section_dirs[static_cast<std::size_t>(k)] = d.string();
      st.section_names[static_cast<std::size_t>(k)] = names[k];
    }
    st.section_count = 3;
    const char* labels[] = {"", "File Name  : ", "Size       : ", "Uploaded   : ", "Uploader   : ",
                            "Downloads  : ", "Description: ", "Desc 2     : ", "Desc 3     : "};
    const int minimum[] = {0, 1, 1, 9, 5, 1, 3, 0, 0};
    const int maximum[] = {0, 12, 10, 9, 20, 6, 55, 55, 55};
    for (std::size_t k = 1; k <= 8; ++k) {
      st.transfer_field_labels[k] = labels[k];
      st.transfer_field_min[k] = minimum[k];
      st.transfer_field_max[k] = maximum[k];
    }
    directory_listing_switch(st) = "YES";
    // The sysop on line, from the waiting screen's sysop key.
    st.caller_name = sysop_name(st);
    st.caller_record_number = 0;
    st.sysop_session = TRUE_FLAG;
    st.access_word = 32767;
    st.transfer_access = 7;
    st.current_section = 1;
    st.loop_index = 0;
  }

  fs::path section_dir(int section) const {
    return root / "XFER" / std::string(1, static_cast<char>('A' + section - 1));
  }
  void write_section(int section, const std::vector<Lines>& records) const {
    std::string bytes;
    for (const auto& r : records) {
      std::string rec;
      EXPECT_TRUE(build_record(r, TRANSFER_RECORD_LENGTH, rec));
      bytes += rec;
    }
    write(section_dir(section) / "XFERFILE.DAT", bytes);
  }
  // The records of a section's XFERFILE.DAT.
  std::vector<Lines> section_records(int section) const {
    const std::string bytes = read(section_dir(section) / "XFERFILE.DAT");
    std::vector<Lines> out;
    for (std::size_t at = 0; at + TRANSFER_RECORD_LENGTH <= bytes.size(); at += TRANSFER_RECORD_LENGTH) {
      out.push_back(record_lines(bytes.substr(at, TRANSFER_RECORD_LENGTH), 8));
    }
    return out;
  }
  std::string listing(int section) const {
    return read(section_dir(section) / ("DIR-" + std::string(1, static_cast<char>('A' + section - 1)) + ".TXT"));
  }
  // Makes record n the current record, as the record view leaves it.
  void show(int n) {
    s.st.loop_index = n;
    run(show_transfer_record);
    console.output.clear();
  }
  std::string screen() const { return readable(out()); }
};

}  // namespace tw::testing
