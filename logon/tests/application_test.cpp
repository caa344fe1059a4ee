// The new-user application: the exact new record, the refusals, the form's
// rules, a pending application and the call-back offer.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/stats.h"
#include "logon/tarnwave.h"
#include "logon/tests/call_fixture.h"

namespace tw {
namespace {

using testing::CallTest;
using testing::Outcome;
using testing::run_to_end;

// Runs the application against a user file of two members, so a new member normally becomes record
// 3. The caller's answers are queued ahead in the order of the prompts, then apply() runs the flow
// to its end. MAIN.EXE is put there for the hand-over that a successful sign-up ends in.
class Application : public CallTest {
 protected:
  Tarnwave tw;

  Application() {
    make_user_file({user("John Smith"), user("Guest User", "GUEST")});
    put("MAIN.EXE", "#!/bin/sh\n");
  }
  // The whole form after "Wanna Sign Up" and "Join", then "correct".
  void form(const std::string& name, const std::string& computer = "2\r") {
    answers({"Y", "Y"});
    fields(name, computer);
    caller_types("Y");
  }
  // Kept apart from form() so that a test can fill in the fields again after a refusal, without
  // the opening questions. The answers are typed in lower case and the phone number without its
  // hyphen, so the stored record shows what the form makes of them. Computer type 2 is stored as
  // "Linux PC".
  void fields(const std::string& name, const std::string& computer = "2\r") {
    answers({name.c_str(), "12 oak lane\r", "springfield\r", "il\r", "62701\r", "217\r", "5551234\r", "topsecret\r",
             "010190\r"});
    caller_types(computer);
  }
  // The application may return or end in a control transfer; run_to_end gives an Outcome for it,
  // and the tests check where the caller went.
  Outcome apply() {
    return run_to_end([&] { run_new_user_application(s, tw); });
  }
};

TEST_F(Application, NewRecordAndHandOver) {
  form("jane doe\r");
  EXPECT_TRUE(apply().kept("MAIN.EXE"));
  ASSERT_EQ(3, user_count());
  const UserRecord r = record(3);
  // Indexed by the record's line number, which starts at 1, so entry 0 is a filler. Entry 8 is a
  // filler too: that line is the stored password, whose text can't be compared directly and is
  // checked by matching below.
  const char* expected[] = {"",          "Jane Doe", "12 Oak Lane", "Springfield", "IL", "62701", "217",
                            "555-1234",  "",         "0",           "1",           "N/A"};
  for (int n = 1; n <= 11; ++n) {
    if (n != 8) {
      EXPECT_EQ(expected[n], r.line(n)) << "line " << n;
    }
  }
  EXPECT_TRUE(is_stored_password(r.line(8)));
  // The password was typed as "topsecret" and is matched here as "TopSecret", so capitals must not
  // matter.
  EXPECT_TRUE(password_matches("TopSecret", r.line(8)));
  EXPECT_EQ(s.st.today, r.line(12));
  for (int n = 13; n <= 18; ++n) EXPECT_EQ("0", r.line(n)) << "line " << n;
  EXPECT_EQ("1", r.line(19));
  EXPECT_EQ("0", r.line(20));
  EXPECT_EQ("60", r.line(21));
  EXPECT_EQ(s.st.today, r.line(22));
  EXPECT_EQ("010190", r.line(23));
  EXPECT_EQ("Linux PC", r.line(24));
  for (int n = 25; n <= 37; ++n) EXPECT_EQ("0", r.line(n)) << "line " << n;

  EXPECT_EQ("Jane Doe", s.st.caller_name);
  EXPECT_EQ(3, s.st.caller_record_number);
  EXPECT_EQ("1", s.st.caller_lines[UserLine::CallCount]);  // this first call
  EXPECT_EQ(0, s.st.in_name_prompt);
  EXPECT_TRUE(has("SORTUF.FLG"));
  EXPECT_EQ("1", lines_of("STATUS.LOG").at(11));
  EXPECT_EQ("", s.st.work_record[UserLine::Password]);
  // The screen text is raised to capitals first, so an echo of the password in any mixture of
  // capitals would be found.
  EXPECT_EQ(std::string::npos, upper_case_text(caller_saw()).find("TOPSECRET"));
  EXPECT_NE(std::string::npos, caller_saw().find("Password  : _________\r"));  // the summary masks it
}

TEST_F(Application, ReusedNumberShowsNoFormerLettersAndTheResortComesFirst) {
  // The record with a blank name is a free place, and the new member must take number 2 rather
  // than be added as number 4. Letters are filed under the record number, so what was left in
  // 0002.* would otherwise be shown to the new member.
  make_user_file({user("John Smith"), user(" "), user("Guest User", "GUEST")});
  std::filesystem::create_directories(path("MAIL"));
  put("MAIL/0001.001", "John's letter");
  put("MAIL/0002.001", "a letter for the former member 2");
  put("MAIL/0002.002", "another one");
  form("jane doe\r");
  EXPECT_TRUE(apply().kept("MAIN.EXE"));
  EXPECT_EQ("Jane Doe", record(2).line(1));
  EXPECT_FALSE(has("MAIL/0002.001"));
  EXPECT_FALSE(has("MAIL/0002.002"));
  EXPECT_TRUE(has("MAIL/0001.001"));

  // A re-sort flag that cannot be made stops the sign-up before the
  // record: nobody is left in the user file whom the key file never gets.
  std::filesystem::remove(path("SORTUF.FLG"));
  std::filesystem::create_directory(path("SORTUF.FLG"));
  form("fred bloggs\r");
  EXPECT_EQ(Outcome::Error, apply().kind);
  // The first sign-up reused the blank record, so the file still held three. No free place is
  // left, and a record written for the second applicant would make it four.
  EXPECT_EQ(3, user_count());
}

struct RefusalCase {
  const char* what;
  const char* name;
  // Lines end in CR LF, as in the file itself.
  const char* trash;  // TRASH.CAN, or null for none
  // Text the caller must see when the name is refused, or null when the name must be accepted.
  const char* message;
};

// Application is a plain fixture, so the parameter comes in through the interface class beside it.
class Refusals : public Application, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, BackToJoin) {
  const RefusalCase& c = GetParam();
  if (c.trash) put("TRASH.CAN", c.trash);
  form(std::string(c.name) + "\r");
  // Read after a refusal, when the form goes back to "Join". An accepted name hands over to MAIN
  // before this answer is needed.
  caller_types("N");  // no to the second "Join"
  const Outcome o = apply();
  if (c.message) {
    EXPECT_TRUE(o.hang_up(HangUpEntry::ModemHangUp));
    EXPECT_NE(std::string::npos, caller_saw().find(c.message));
    // Once from form() and once more after the refusal.
    EXPECT_EQ(2, count_of(caller_saw(), "Join Tarn Wave BBS (Y/n)? "));
    EXPECT_EQ(2, user_count());
  } else {
    EXPECT_TRUE(o.kept("MAIN.EXE"));
    EXPECT_EQ(3, user_count());
  }
}

// The sysop's name is refused although the user file holds no such record. A TRASH.CAN line must
// equal a whole first or last name, in any capitals: "jane" stops Jane Doe, while "ja" and "oe"
// are mere parts and let her through. The `what` texts become test names, so they are kept to
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Names, Refusals,
    ::testing::Values(RefusalCase{"sysop", "TARN SYSOP", nullptr, "You're already a Member!"},
                      RefusalCase{"guest", "GUEST USER", nullptr, "You're already a Member!"},
                      RefusalCase{"member_in_other_capitals", "JOHN SMITH", nullptr, "You're already a Member!"},
                      RefusalCase{"trash_first_name", "jane doe", "fred\r\njane\r\n",
                                  "Unauthorized text detected in your name: JANE"},
                      RefusalCase{"trash_last_name", "jane doe", "DOE\r\n",
                                  "Unauthorized text detected in your name: DOE"},
                      RefusalCase{"trash_part_of_a_name", "jane doe", "ja\r\noe\r\n", nullptr}),
    [](const auto& tp) { return std::string(tp.param.what); });

TEST_F(Application, AMemberWhoseNameLineEndsInBlanksIsAlreadyAMember) {
  // The log-on finds that member by the name without its blanks: a second
  // record of it would take the member's log-on.
  make_user_file({user("John Smith"), user("Guest User", "GUEST"), user("Ann Lee  ")});
  form("ann lee\r");
  caller_types("N");
  EXPECT_TRUE(apply().hang_up(HangUpEntry::ModemHangUp));
  EXPECT_NE(std::string::npos, caller_saw().find("You're already a Member!"));
  EXPECT_EQ(3, user_count());
}

TEST_F(Application, APasswordThatCannotBeStoredAsksForTheFormAgain) {
  // The first stored form fails; a record with a blank line 8 could never
  // be logged on to, so none is written until one can be made.
  replace_password_maker([](const Text&) {
    replace_password_maker(nullptr);
    return Text();
  });
  form("jane doe\r");
  // The refusal goes back to "Join", not to the first sign-up question, so a single "Y" comes
  // before the fields.
  answers({"Y"});
  fields("jane doe\r");
  caller_types("Y");
  EXPECT_TRUE(apply().kept("MAIN.EXE"));
  replace_password_maker(nullptr);
  EXPECT_NE(std::string::npos, caller_saw().find("Your password could not be stored; please apply again."));
  // Two members and one new one: the failed first form must not have left a record.
  ASSERT_EQ(3, user_count());
  EXPECT_TRUE(password_matches("TopSecret", record(3).line(8)));
}

TEST_F(Application, MissingNewUserMessageIsNamedInOneSpelling) {
  answers({"Y", "N"});
  apply();
  EXPECT_NE(caller_saw().find(dir + "/NULOM not found."), std::string::npos) << caller_saw();
  EXPECT_EQ(caller_saw().find("\\NULOM"), std::string::npos);
}

TEST_F(Application, NameFromTheLogOnPromptIsCheckedToo) {
  tw.typed_name = "Jane <Doe>";
  answers({"Y", "Y", "\r"});  // Enter takes the offered name: refused with the bell
  // This name answers the prompt that comes again after the offered one was refused.
  fields("Jane Doe\r");
  caller_types("Y");
  EXPECT_TRUE(apply().kept("MAIN.EXE"));
  EXPECT_EQ("Jane Doe", record(3).line(1));
  EXPECT_NE(std::string::npos, caller_saw().find("Jane <Doe>"));
  EXPECT_NE(std::string::npos, caller_saw().find('\a'));
}

TEST_F(Application, OfferedNameAcceptedWithEnter) {
  tw.typed_name = "Jane Doe";
  form("\r");
  EXPECT_TRUE(apply().kept("MAIN.EXE"));
  EXPECT_EQ("Jane Doe", record(3).line(1));
}

TEST_F(Application, ThirdEmptyAnswerHangsUp) {
  // The empty answers are counted over the whole form: two at the street address, then one at the
  // city. The good address between them does not start the count again.
  answers({"Y", "Y", "Jane Doe\r", "\r", "\r", "12 Oak Lane\r", "\r"});
  EXPECT_TRUE(apply().hang_up(HangUpEntry::ModemHangUp));
  EXPECT_EQ(2, user_count());
}

TEST_F(Application, FullNameAndLengthsAreRequired) {
  answers({"Y", "Y", "Jane\r"});  // no last name
  // A short answer asks for the same field again, so the next answer, "il", goes to the state and
  // the form carries on from there.
  answers({"Jane Doe\r", "12 Oak Lane\r", "springfield\r", "i\r"});  // a state of one letter
  answers({"il\r", "62701\r", "217\r", "5551234\r", "topsecret\r", "010190\r", "2\r", "Y"});
  EXPECT_TRUE(apply().kept("MAIN.EXE"));
  EXPECT_NE(std::string::npos, caller_saw().find(need_full_name_text(s.st)));
  EXPECT_NE(std::string::npos, caller_saw().find("The length of the entered data is too short. (Minimum Length = 2)"));
}

TEST_F(Application, ComputerTypeMustBeAListedNumber) {
  form("jane doe\r", "0\r");
  // After "0": letters (asked again silently), a number past the list, then a good one.
  clock.answers.pop_back();
  answers({"x\r", "9\r", "3\r", "Y"});
  EXPECT_TRUE(apply().kept("MAIN.EXE"));
  EXPECT_EQ("Macintosh", record(3).line(24));
  // For "0" and "9"; the letter "x" is turned down without this text.
  EXPECT_EQ(2, count_of(caller_saw(), invalid_text(s.st)));
  // The list is shown before each of the four answers "0", "x", "9" and "3".
  EXPECT_EQ(4, count_of(caller_saw(), "Computer type list:"));
}

TEST_F(Application, PendingApplicationFromTheGuestKeepsTheGuestsRecord) {
  // The session belongs to the guest, record 2, as it does when a guest signs up from MAIN.
  caller_on_line(2, user("Guest User", "GUEST"));
  tw.sign_up_from_menu = true;
  s.logged_on = true;
  s.st.new_user_level_value = -1;
  form("jane doe\r");
  EXPECT_TRUE(apply().hang_up(HangUpEntry::ModemHangUp));
  EXPECT_NE(std::string::npos, caller_saw().find("Your System validation is now pending."));
  EXPECT_NE(std::string::npos, caller_saw().find("Please try back after 24 hours."));
  EXPECT_EQ("-1", record(3).line(9));
  // The end of the call saves the guest's record, not over the application.
  EXPECT_EQ(2, s.st.caller_record_number);
  EXPECT_EQ("Guest User", s.st.caller_name);
}

struct CallBackCase {
  const char* what;
  const char* policy;
  bool ringback;
  // Typed after the form, at the call-back offer; empty where no offer is expected.
  std::vector<const char*> keys;
  bool offered;
  // The program that must get the caller in the end.
  const char* target;
};

class CallBack : public Application, public ::testing::WithParamInterface<CallBackCase> {};

// The form gives 217 as the prefix, which is what a policy listing numbers is compared with: "312
// 217" brings the offer and "312" does not. The policy alone is not enough, as "ALL" without
// RINGBACK.EXE goes straight to MAIN.
TEST_P(CallBack, Offer) {
  const CallBackCase& c = GetParam();
  callback_policy(s.st) = c.policy;
  if (c.ringback) put("RINGBACK.EXE", "#!/bin/sh\n");
  form("jane doe\r");
  for (const char* k : c.keys) caller_types(k);
  const Outcome o = apply();
  EXPECT_TRUE(o.kept(c.target)) << o.program;
  EXPECT_EQ(c.offered, caller_saw().find("[B] Use CALLBACK Verifier") != std::string::npos);
  // Either way the caller goes on fully logged on.
  EXPECT_EQ("Jane Doe", s.st.caller_name);
  EXPECT_EQ("1", s.st.caller_lines[UserLine::CallCount]);
  EXPECT_EQ(60, s.st.time_limit);
  EXPECT_EQ(1, s.st.transfer_access);
}

// With the offer on the screen, "B" leads to RINGBACK.EXE and "A" to MAIN.EXE. A key that is
// neither, such as "X", leaves the offer open for the next one.
INSTANTIATE_TEST_SUITE_P(
    Policies, CallBack,
    ::testing::Values(CallBackCase{"never", "NEVER", true, {}, false, "MAIN.EXE"},
                      CallBackCase{"all_without_ringback", "ALL", false, {}, false, "MAIN.EXE"},
                      CallBackCase{"all_b", "ALL", true, {"B"}, true, "RINGBACK.EXE"},
                      CallBackCase{"listed_prefix_a", "312 217", true, {"A"}, true, "MAIN.EXE"},
                      CallBackCase{"other_prefix", "312", true, {}, false, "MAIN.EXE"},
                      CallBackCase{"bad_key_then_b", "ALL", true, {"X", "B"}, true, "RINGBACK.EXE"}),
    [](const auto& tp) { return std::string(tp.param.what); });

}  // namespace
}  // namespace tw
