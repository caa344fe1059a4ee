// The archive of a full mailbox: the letters move with PKZIP into a new
// inner archive EMAILn.ZIP, which moves into the owner's archive in the
// mail-archive directory (the directory of one transfer section); a notice
// letter and a private transfer entry tell the owner where it is.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/config_items.h"
#include "core/errors.h"
#include "core/output.h"
#include "core/program.h"
#include "core/records.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "mail/mail.h"
#include "platform/board_files.h"
#include "platform/process.h"

namespace tw {

namespace {

namespace fs = std::filesystem;

const Text CRLF = "\r\n";

// The name the archive is made under: the caller's own for the own
// mailbox, the sysop's for 0000, else the recipient being written to.
Text archive_owner_name(const Session& s) {
  if (s.mailbox_owner == own_mailbox_number(s) && !s.st.caller_name.empty()) return s.st.caller_name;
  if (s.mailbox_owner == 0) return sysop_name(s.st);
  return s.st.mail_recipient;
}

bool exists_path(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// The transfer file of the mail section, and the record that names a file.
class SectionFile {
 public:
  SectionFile(Session& s, int section) {
    const int kept = s.st.current_section;
    s.st.current_section = section;
    file_ = open_xfer_file(s);
    s.st.current_section = kept;
  }
  bool is_open() const { return file_.is_open(); }
  files::RecordFile& file() { return file_; }
  // The record whose line 1 is `name`, over the whole file; 0 when none.
  int find(const Text& name) {
    const Text wanted = upper_case_text(name);
    const auto count = file_.count();
    for (std::int64_t n = 1; n <= count; ++n) {
      TransferRecord rec;
      if (read_transfer_record(file_, n, rec) && upper_case_text(rec.line(TransferLine::FileName)) == wanted)
        return static_cast<int>(n);
    }
    return 0;
  }
  // The first free record (no file name), or one past the end.
  int free_record() {
    const auto count = file_.count();
    for (std::int64_t n = 1; n <= count; ++n) {
      TransferRecord rec;
      if (!read_transfer_record(file_, n, rec) || rec.is_free()) return static_cast<int>(n);
    }
    return static_cast<int>(count + 1);
  }
  bool is_private_for(int record, const Text& owner) {
    TransferRecord rec;
    return read_transfer_record(file_, record, rec) &&
           upper_case_text(rec.line(TransferLine::Description1)) == upper_case_text("!!" + owner);
  }

 private:
  files::RecordFile file_;
};

struct ZipJob {
  Text owner;
  int section = 0;
  Text name;              // "JOHNSMIT.ZIP"
  std::string archive;    // Linux path of the owner's archive
  std::string work;       // private directory under the work directory
  std::string pkzip, pkunzip;
  std::vector<std::string> letters;
  std::string kept_at;    // where the letters were left when a step failed
};

// A name another user's archive already has is never merged into: the
// archive is taken again only when its transfer entry is the owner's
// private one; otherwise the name gets a number.
bool choose_archive_name(Session& s, SectionFile& xfer, ZipJob& job) {
  const Text base = mail_zip_base_name(job.owner, s.mailbox_owner);
  for (int attempt = 0; attempt < 100; ++attempt) {
    Text stem = base;
    if (attempt > 0) {
      const Text suffix = plain_number(attempt);
      stem = base.substr(0, 8 - suffix.size()) + suffix;
    }
    const Text name = stem + ".ZIP";
    const int record = xfer.find(name);
    const bool usable = record ? xfer.is_private_for(record, job.owner)
                               : !files::exists(mail_zip_dir(s.st) + "\\" + name);
    if (usable) {
      job.name = name;
      job.archive = files::resolve(mail_zip_dir(s.st) + "\\" + name);
      return true;
    }
  }
  return false;
}

int run(const std::vector<std::string>& argv) { return proc::run_tool(argv); }

bool letters_all_present(const ZipJob& job) {
  return std::all_of(job.letters.begin(), job.letters.end(), exists_path);
}
bool letters_all_gone(const ZipJob& job) {
  return std::none_of(job.letters.begin(), job.letters.end(), exists_path);
}

void remove_work(ZipJob& job) {
  std::error_code ec;
  if (!job.work.empty()) fs::remove_all(job.work, ec);
  job.work.clear();
}

// After a failed move the letters may sit in the inner archive only: they
// are unpacked back into the mail directory, or left where they are.
void put_letters_back(Session& s, ZipJob& job, const std::string& inner) {
  if (!letters_all_present(job) && exists_path(inner))
    run({job.pkunzip, inner, files::resolve(mail_dir(s.st))});
  if (letters_all_present(job))
    remove_work(job);
  else
    job.kept_at = job.work;
}

// Why the mail could not be ZIPped: the board's error number and words.
struct Failure {
  int number = 0;
  Text text;
};

bool zip_letters(Session& s, ZipJob& job, Failure& why) {
  const SessionState& st = s.st;
  const Text work_dir_name = work_dir(st);
  if (work_dir_name.empty() || !files::directory_exists(work_dir_name)) {
    why = {ERR_PATH_NOT_FOUND, "no work directory"};
    return false;
  }
  // A directory of this run's own, so that nothing else in the work
  // directory is unpacked over, merged or deleted.
  job.work = files::make_unique_directory(files::resolve(work_dir_name), "MZ");
  if (job.work.empty()) {
    why = {ERR_PATH_ACCESS, "cannot make a work directory"};
    return false;
  }

  int number = 1;
  if (exists_path(job.archive)) {
    const int status = run({job.pkunzip, job.archive, job.work});
    if (status != 0) {
      why = {ERR_INTERNAL, "PKUNZIP ended with" + number_as_printed(status)};
      remove_work(job);
      return false;
    }
    while (files::exists(job.work + "/EMAIL" + plain_number(number) + ".ZIP")) ++number;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(job.work, ec)) fs::remove_all(entry.path(), ec);
  }

  const std::string inner = job.work + "/EMAIL" + plain_number(number) + ".ZIP";
  std::vector<std::string> argv{job.pkzip, "-m", inner};
  argv.insert(argv.end(), job.letters.begin(), job.letters.end());
  int status = run(argv);
  if (status != 0 || !exists_path(inner) || !letters_all_gone(job)) {
    why = {ERR_INTERNAL, "PKZIP of the letters ended with" + number_as_printed(status)};
    put_letters_back(s, job, inner);
    return false;
  }
  status = run({job.pkzip, "-m", job.archive, inner});
  if (status != 0 || !exists_path(job.archive) || exists_path(inner)) {
    why = {ERR_INTERNAL, "PKZIP into " + job.name + " ended with" + number_as_printed(status)};
    put_letters_back(s, job, inner);
    return false;
  }
  remove_work(job);
  return true;
}

bool prepare(Session& s, ZipJob& job, Failure& why) {
  const SessionState& st = s.st;
  job.section = mail_archive_section(st);
  const Text& section_dir = st.section_dirs[static_cast<std::size_t>(job.section)];
  if (job.section == 0 || section_dir.empty() || !files::directory_exists(section_dir)) {
    why = {ERR_PATH_NOT_FOUND, "mail archive directory is no transfer section"};
    return false;
  }
  if (mail_zip_dir(st).empty() || !files::directory_exists(mail_zip_dir(st))) {
    why = {ERR_PATH_NOT_FOUND, "no mail archive directory"};
    return false;
  }
  job.pkzip = resolve_program(s, "PKZIP");
  job.pkunzip = resolve_program(s, "PKUNZIP");
  if (job.pkzip.empty() || job.pkunzip.empty()) {
    why = {ERR_FILE_NOT_FOUND, "PKZIP or PKUNZIP missing"};
    return false;
  }
  job.letters = files::glob(mail_dir(st) + "\\" + mailbox_number_text(s.mailbox_owner) + ".*");
  if (job.letters.empty()) {
    why = {ERR_FILE_NOT_FOUND, "no letters"};
    return false;
  }
  return true;
}

void log_failure(Session& s, const ZipJob& job, const Failure& why) {
  Text detail = "mail ZIP of mailbox " + mailbox_number_text(s.mailbox_owner) + " (" + job.owner + ") failed: " + why.text;
  if (!job.kept_at.empty()) detail += " - letters kept in " + job.kept_at;
  (void)append_error_log(s, why.number, detail);
}

void write_transfer_entry(Session& s, SectionFile& xfer, const ZipJob& job) {
  const SessionState& st = s.st;
  std::error_code ec;
  auto size = fs::file_size(files::resolve(st.section_dirs[static_cast<std::size_t>(job.section)] + "\\" + job.name), ec);
  if (ec) size = fs::file_size(job.archive, ec);
  if (ec) size = 0;
  TransferRecord rec;
  rec.line(TransferLine::FileName) = job.name;
  rec.line(TransferLine::FileBytes) = plain_number(static_cast<long long>(size));
  rec.line(TransferLine::UploadDate) = st.today;
  rec.line(TransferLine::Uploader) = sysop_name(st);
  rec.line(TransferLine::DownloadCount) = "0";
  rec.line(TransferLine::Description1) = "!!" + job.owner;
  rec.line(TransferLine::Description2) = "Your ZIPped Mail";
  rec.line(TransferLine::Description3) = "  ";
  int record = xfer.find(job.name);
  if (record == 0) record = xfer.free_record();
  if (const int err = write_transfer_record(s, xfer.file(), record, rec))
    log_failure(s, job, {err, "transfer entry not written"});
}

}  // namespace

Text mail_zip_base_name(const Text& owner, int mailbox) {
  Text base;
  for (unsigned char c : owner) {
    if (base.size() == 8) break;
    if (std::isalnum(c) && c < 128) base += static_cast<char>(std::toupper(c));
  }
  return base.empty() ? "MAIL" + mailbox_number_text(mailbox) : base;
}

int mail_archive_section(const SessionState& st) {
  const Text& dir = mail_zip_dir(st);
  if (dir.empty()) return 0;
  const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(dir.back())));
  const auto p = Text("ABCDEFGHIJKLMNO").find(last);
  return p == Text::npos ? 0 : static_cast<int>(p) + 1;
}

void archive_full_mailbox(Session& s) {
  SessionState& st = s.st;
  ZipJob job;
  job.owner = archive_owner_name(s);
  print_line(s, CRLF + bright_green(s) + "Hang on a sec...  " + job.owner + "'s mailbox is full!");
  print_line(s, "ZIPping up " + job.owner + "'s old mail and making room for yours...");
  print_line(s, CRLF + bright_yellow(s) + "Please standby....");

  Failure why;
  bool done = prepare(s, job, why);
  std::optional<SectionFile> xfer;
  if (done) xfer.emplace(s, job.section);
  if (done && !xfer->is_open()) {
    why = {ERR_FILE_NOT_FOUND, "transfer file of the mail section cannot be opened"};
    done = false;
  }
  if (done && !choose_archive_name(s, *xfer, job)) {
    why = {ERR_FILE_EXISTS, "no free archive name"};
    done = false;
  }
  if (done) done = zip_letters(s, job, why);
  if (!done) {
    // No notice and no entry; the recount here never archives again.
    log_failure(s, job, why);
    print_line(s, CRLF + bright_red(s) + "Sorry, the old mail could not be ZIPped. The sysop has been told.");
    count_mailbox_letters(s);
    return;
  }

  clear_screen(s);
  print_line(s, CRLF + "Sending Email Notice of ZIPped Mail... ");
  count_mailbox_letters(s);
  print_line(s, "");
  print_line(s, CRLF + bright_cyan(s) + "Notifying " + job.owner + "'s... ");
  refresh_date_text(s);
  const Text& sysop = sysop_name(st);
  const std::vector<Text> body{" ",
                               "You have some ZIPped EMail waiting for you in the ",
                               st.section_names[static_cast<std::size_t>(job.section)] + " Transfer Section.",
                               " ",
                               "Please DL the file as soon as possible... ",
                               "",
                               "Thanks!"};
  const int err = write_mail_message(s, mail_file_name(st, s.mailbox_owner, st.mailbox_count + 1), job.owner, sysop,
                                     "ZIPped EMail", body,
                                     sysop + " from " + default_city(st) + ", " + default_state(st));
  if (err != 0) log_failure(s, job, {err, "notice letter not written"});
  print_line(s, bright_cyan(s) + "Email sent.");
  write_transfer_entry(s, *xfer, job);
  print_line(s, CRLF + bright_green(s) + "Thanks for your patience!");
  print_line(s, CRLF + bright_cyan(s) + "Now on to YOUR mail to " + job.owner);
  count_mailbox_letters(s);
  print_line(s, bright_white(s));
}

}  // namespace tw
