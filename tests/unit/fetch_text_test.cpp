#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fake_http.h"
#include "remote/fetch_text.h"
#include "remote/read_size.h"
#include "test_fixture.h"

namespace {

using fake_http::BodyEnd;
using fake_http::Exchange;
using fake_http::Fail;
using Ops = std::vector<std::string>;

// ---- the read size from Content-Length

struct ReadSizeCase {
  const char* name;
  std::optional<std::string> content_length;
  std::size_t read_size;
};

class ReadSizeRule : public ::testing::TestWithParam<ReadSizeCase> {};

TEST_P(ReadSizeRule, FollowsContentLength) {
  const auto& c = GetParam();
  const auto value =
      c.content_length ? std::optional<std::string_view>(*c.content_length) : std::nullopt;
  EXPECT_EQ(remote::ReadSize(value), c.read_size);
}

INSTANTIATE_TEST_SUITE_P(
    Remote, ReadSizeRule,
    ::testing::Values(ReadSizeCase{"three", "3", 4}, ReadSizeCase{"none", std::nullopt, 10240},
                      ReadSizeCase{"above_the_ceiling", "200000", 102400},
                      ReadSizeCase{"just_under_the_ceiling", "102399", 102400},
                      ReadSizeCase{"one", "1", 2}, ReadSizeCase{"blanks_and_plus", " +12", 13},
                      ReadSizeCase{"negative", "-5", 10240}, ReadSizeCase{"zero", "0", 10240},
                      ReadSizeCase{"no_digits", "abc", 10240}, ReadSizeCase{"empty", "", 10240},
                      ReadSizeCase{"digits_then_letters", "12abc", 13},
                      ReadSizeCase{"blank_inside_ends_the_number", "1 2", 2},
                      ReadSizeCase{"thirty_one_characters", std::string(28, ' ') + "100", 101},
                      ReadSizeCase{"thirty_two_characters", std::string(29, ' ') + "100", 10240},
                      ReadSizeCase{"huge_number", "99999999999999999999999999", 102400}),
    CaseName());

// ---- FetchText against the scripted exchange

class FetchTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    remote::CloseClient();  // a fresh run: no client handle yet
    fake_http::Reset();
  }

  // The operations in order, a run of reads written once as "Read*".
  static Ops Operations() {
    Ops ops;
    for (const auto& call : fake_http::Get().calls) {
      const bool read = call.operation == "Read";
      if (read && !ops.empty() && ops.back() == "Read*") continue;
      ops.push_back(read ? "Read*" : call.operation);
    }
    return ops;
  }

  static const fake_http::Call* Find(const std::string& operation) {
    for (const auto& call : fake_http::Get().calls)
      if (call.operation == operation) return &call;
    return nullptr;
  }

  static int Count(const std::string& operation) {
    int count = 0;
    for (const auto& call : fake_http::Get().calls) count += call.operation == operation;
    return count;
  }
};

Ops Then(Ops first, const Ops& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

const Ops kSplit = {"CanonicalizeUrl", "CrackUrl"};
const Ops kConnected = Then(kSplit, {"OpenClient", "Connect"});
const Ops kRequestOpened =
    Then(kConnected, {"UseSystemProxy", "ClearProxyCredentials", "OpenRequest"});
const Ops kSent = Then(kRequestOpened, {"SendRequest"});
const Ops kAnswered = Then(kSent, {"QueryStatusCode"});
// An answer that is not a 2xx: its body is not read.
const Ops kRefused = Then(kAnswered, {"Close", "Close"});
const Ops kRead = Then(kAnswered, {"QueryContentLength", "Read*", "Close", "Close"});

// The exchange with the final answer's status in place of 200; nullopt: none
// can be had.
Exchange WithStatus(std::optional<int> status, Exchange exchange) {
  exchange.status = status;
  return exchange;
}

struct FetchCase {
  const char* name;
  std::string url;
  Exchange exchange;
  std::string text;
  Ops operations;
};

class FetchOutcome : public FetchTextTest, public ::testing::WithParamInterface<FetchCase> {};

TEST_P(FetchOutcome, GivesTheBodyOrEmptyTextAndClosesAllButTheClient) {
  const auto& c = GetParam();
  fake_http::Get().exchange = c.exchange;
  EXPECT_EQ(remote::FetchText(c.url), c.text);
  EXPECT_EQ(Operations(), c.operations);
  EXPECT_TRUE(fake_http::Get().misuse.empty()) << fake_http::Get().misuse.front();
  const bool client_opened = Count("OpenClient") == 1 && c.exchange.fail != Fail::OpenClient;
  EXPECT_EQ(fake_http::OpenHandles(), client_opened ? 1 : 0);
}

const std::string kStatus = "http://shop.test/1.txt";

INSTANTIATE_TEST_SUITE_P(
    Remote, FetchOutcome,
    ::testing::Values(
        FetchCase{"empty_url", "", {}, "", {}},
        FetchCase{"canonical_form_fails", kStatus, {Fail::Canonicalize}, "", {"CanonicalizeUrl"}},
        FetchCase{"split_fails", kStatus, {Fail::Crack}, "", kSplit},
        FetchCase{"host_too_long", "http://" + std::string(256, 'h') + "/1.txt", {}, "", kSplit},
        FetchCase{"not_http", "ftp://shop.test/1.txt", {}, "", kSplit},
        FetchCase{
            "client_cannot_open", kStatus, {Fail::OpenClient}, "", Then(kSplit, {"OpenClient"})},
        FetchCase{"connection_cannot_open", kStatus, {Fail::Connect}, "", kConnected},
        FetchCase{"request_cannot_open_closes_the_connection",
                  kStatus,
                  {Fail::OpenRequest},
                  "",
                  Then(kRequestOpened, {"Close"})},
        FetchCase{
            "no_answer_closes_both", kStatus, {Fail::Send}, "", Then(kSent, {"Close", "Close"})},
        FetchCase{"yes", kStatus, {Fail::Nothing, "3", {"yes"}}, "yes", kRead},
        FetchCase{"line_end_kept", kStatus, {Fail::Nothing, "5", {"yes\r\n"}}, "yes\r\n", kRead},
        FetchCase{"byte_order_mark_kept",
                  kStatus,
                  {Fail::Nothing, "6", {"\xEF\xBB\xBFyes"}},
                  "\xEF\xBB\xBFyes",
                  kRead},
        FetchCase{"empty_body", kStatus, {Fail::Nothing, "0", {}}, "", kRead},
        // Only a 2xx answer gives its body; any other gives the empty text of a
        // failed fetch, and its body is not read.
        FetchCase{"not_found_saying_yes", kStatus, WithStatus(404, {Fail::Nothing, "3", {"yes"}}),
                  "", kRefused},
        FetchCase{"not_found_page", kStatus,
                  WithStatus(404, {Fail::Nothing, std::nullopt, {"<html>404 Not Found</html>"}}),
                  "", kRefused},
        FetchCase{"server_error_page", kStatus,
                  WithStatus(500, {Fail::Nothing, "11", {"maintenance"}}), "", kRefused},
        FetchCase{"proxy_error_page", kStatus,
                  WithStatus(502, {Fail::Nothing, std::nullopt, {"<html>Bad Gateway</html>"}}), "",
                  kRefused},
        FetchCase{"redirect_not_followed", kStatus, WithStatus(302, {Fail::Nothing, "3", {"yes"}}),
                  "", kRefused},
        FetchCase{"interim_answer_taken_as_final", kStatus,
                  WithStatus(101, {Fail::Nothing, std::nullopt, {"yes"}}), "", kRefused},
        FetchCase{"just_below_2xx", kStatus, WithStatus(199, {Fail::Nothing, "3", {"yes"}}), "",
                  kRefused},
        FetchCase{"just_above_2xx", kStatus, WithStatus(300, {Fail::Nothing, "3", {"yes"}}), "",
                  kRefused},
        FetchCase{"last_2xx", kStatus, WithStatus(299, {Fail::Nothing, "3", {"yes"}}), "yes",
                  kRead},
        FetchCase{"no_content", kStatus, WithStatus(204, {Fail::Nothing, std::nullopt, {}}), "",
                  kRead},
        FetchCase{"no_status", kStatus, WithStatus(std::nullopt, {Fail::Nothing, "3", {"yes"}}), "",
                  kRefused},
        // A transfer that broke off is a failed fetch, whatever had come.
        FetchCase{"broken_transfer_gives_empty_text",
                  kStatus,
                  {Fail::Nothing, "100", {"<html>", "par"}, BodyEnd::Broken},
                  "",
                  kRead},
        FetchCase{"broken_without_length_gives_empty_text",
                  kStatus,
                  {Fail::Nothing, std::nullopt, {"yes"}, BodyEnd::Broken},
                  "",
                  kRead},
        FetchCase{"broken_read_gives_empty_text_whatever_it_got",
                  kStatus,
                  {Fail::Nothing, "17", {}, BodyEnd::Broken, "yes"},
                  "",
                  kRead},
        FetchCase{"broken_before_any_byte",
                  kStatus,
                  {Fail::Nothing, "3", {}, BodyEnd::Broken},
                  "",
                  kRead},
        // A body that ends as if whole but short of its Content-Length (so
        // WinINet reports a connection closed early) is cut: empty text.
        FetchCase{"ended_short_of_its_length", kStatus, {Fail::Nothing, "10", {"yes"}}, "", kRead},
        FetchCase{"ended_one_byte_short", kStatus, {Fail::Nothing, "4", {"yes"}}, "", kRead},
        FetchCase{"ended_short_of_a_huge_length",
                  kStatus,
                  {Fail::Nothing, "9999999999999", {"yes"}},
                  "",
                  kRead},
        FetchCase{"longer_than_its_length",
                  kStatus,
                  {Fail::Nothing, "3", {"yes, more"}},
                  "yes, more",
                  kRead},
        FetchCase{"length_read_as_atoi_reads_it",
                  kStatus,
                  {Fail::Nothing, " +3abc", {"yes"}},
                  "yes",
                  kRead},
        FetchCase{"length_without_digits_announces_nothing",
                  kStatus,
                  {Fail::Nothing, "abc", {"yes"}},
                  "yes",
                  kRead},
        FetchCase{"zero_byte_counts_toward_the_length",
                  kStatus,
                  {Fail::Nothing, "8", {std::string("yes\0more", 8)}},
                  "yes",
                  kRead},
        FetchCase{
            "zero_byte_first", kStatus, {Fail::Nothing, "4", {std::string("\0yes", 4)}}, "", kRead},
        FetchCase{"zero_byte_inside",
                  kStatus,
                  {Fail::Nothing, std::nullopt, {std::string("yes\0more", 8)}},
                  "yes",
                  kRead},
        FetchCase{"zero_byte_in_a_later_piece",
                  kStatus,
                  {Fail::Nothing, std::nullopt, {"ye", std::string("s\0x", 3), "tail"}},
                  "yes",
                  kRead},
        FetchCase{"code_page_936_unchanged",
                  kStatus,
                  {Fail::Nothing, std::nullopt, {"\xD0\xC2\xB0\xE6\r\n\xB9\xAB\xB8\xE6"}},
                  "\xD0\xC2\xB0\xE6\r\n\xB9\xAB\xB8\xE6",
                  kRead},
        FetchCase{"endless_body_gives_empty_text",
                  kStatus,
                  {Fail::Nothing,
                   "200000",
                   {"yes", std::string(102400, 'x')},
                   BodyEnd::Complete,
                   "",
                   true},
                  "",
                  kRead},
        FetchCase{"out_of_memory_gives_empty_text",
                  kStatus,
                  {Fail::Nothing, std::nullopt, {"yes"}, BodyEnd::OutOfMemory},
                  "",
                  kRead}),
    CaseName());

TEST_F(FetchTextTest, SendsTheRequestWithExactlyItsArguments) {
  fake_http::Get().exchange = {Fail::Nothing, "3", {"yes"}};
  remote::FetchText("http://shop.test/1.txt");
  const auto& calls = fake_http::Get().calls;
  const std::vector<std::vector<std::string>> arguments = {
      {"http://shop.test/1.txt"},
      {"http://shop.test/1.txt"},
      {"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"},
      {"client#1", "shop.test", "80", "", ""},
      {"client#1"},
      {"connection#2"},
      {"connection#2", "GET", "/1.txt", "HTTP/1.0", "[Accept: */* \r\n]", "reload|no-cache-write"},
      {"request#3", "Accept: */*\r\n\r\n", "15"},
      {"request#3"},
      {"request#3", "32"},
      {"request#3"},
      {"request#3"},
      {"request#3"},
      {"connection#2"}};
  ASSERT_EQ(calls.size(), arguments.size());
  for (std::size_t i = 0; i < arguments.size(); ++i)
    EXPECT_EQ(calls[i].arguments, arguments[i]) << i << " " << calls[i].operation;
  EXPECT_EQ(Operations(), kRead) << "the request is closed before its connection";
}

struct AddressCase {
  const char* name;
  const char* url;
  std::vector<std::string> connect;  // host, port, user, password
  const char* path;
  const char* flags;
};

class RequestAddress : public FetchTextTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(RequestAddress, ConnectsToTheHostAndAsksForThePathBeforeTheFragment) {
  const auto& c = GetParam();
  fake_http::Get().exchange = {Fail::Nothing, std::nullopt, {"x"}};
  EXPECT_EQ(remote::FetchText(c.url), "x");
  const auto connect = Find("Connect")->arguments;
  EXPECT_EQ(std::vector<std::string>(connect.begin() + 1, connect.end()), c.connect);
  EXPECT_EQ(Find("OpenRequest")->arguments[2], c.path);
  EXPECT_EQ(Find("OpenRequest")->arguments[5], c.flags);
}

INSTANTIATE_TEST_SUITE_P(Remote, RequestAddress,
                         ::testing::Values(AddressCase{"fragment",
                                                       "http://shop.test/new.txt#top",
                                                       {"shop.test", "80", "", ""},
                                                       "/new.txt",
                                                       "reload|no-cache-write"},
                                           AddressCase{"empty_fragment",
                                                       "http://shop.test/new.txt#",
                                                       {"shop.test", "80", "", ""},
                                                       "/new.txt",
                                                       "reload|no-cache-write"},
                                           AddressCase{"query_then_fragment",
                                                       "http://shop.test/?mod=brand#a#b",
                                                       {"shop.test", "80", "", ""},
                                                       "/?mod=brand",
                                                       "reload|no-cache-write"},
                                           AddressCase{"dot_segments",
                                                       "http://shop.test/a/./b/../../new.txt",
                                                       {"shop.test", "80", "", ""},
                                                       "/new.txt",
                                                       "reload|no-cache-write"},
                                           AddressCase{"port_and_no_path",
                                                       "http://127.0.0.1:8765",
                                                       {"127.0.0.1", "8765", "", ""},
                                                       "/",
                                                       "reload|no-cache-write"},
                                           AddressCase{"credentials",
                                                       "http://me:secret@shop.test/1.txt",
                                                       {"shop.test", "80", "me", "secret"},
                                                       "/1.txt",
                                                       "reload|no-cache-write"},
                                           AddressCase{"https",
                                                       "https://shop.test/1.txt",
                                                       {"shop.test", "443", "", ""},
                                                       "/1.txt",
                                                       "reload|no-cache-write|secure"}),
                         CaseName());

struct PieceCase {
  const char* name;
  std::optional<std::string> content_length;
  std::size_t body_size;
  std::size_t read_size;
};

class PieceSize : public FetchTextTest, public ::testing::WithParamInterface<PieceCase> {};

TEST_P(PieceSize, SetsEveryReadButNeverTheBodySize) {
  const auto& c = GetParam();
  std::string body(c.body_size, 'b');
  for (std::size_t i = 0; i < body.size(); i += 7) body[i] = static_cast<char>('a' + i % 26);
  fake_http::Get().exchange = {Fail::Nothing, c.content_length, {body}};
  EXPECT_EQ(remote::FetchText("http://shop.test/new.txt"), body);
  const auto& sizes = fake_http::Get().read_sizes;
  EXPECT_EQ(sizes, std::vector<std::size_t>(sizes.size(), c.read_size));
  EXPECT_EQ(sizes.size(), c.body_size / c.read_size + (c.body_size % c.read_size ? 2 : 1));
}

INSTANTIATE_TEST_SUITE_P(
    Remote, PieceSize,
    ::testing::Values(PieceCase{"three", "3", 10, 4}, PieceCase{"none", std::nullopt, 25000, 10240},
                      PieceCase{"large", "200000", 200000, 102400},
                      PieceCase{"lying_short", "2", 9, 3},
                      PieceCase{"too_long_to_query", std::string(32, '9'), 20000, 10240}),
    CaseName());

TEST_F(FetchTextTest, KeepsOneClientHandleForTheRun) {
  for (int i = 0; i < 3; ++i) {
    fake_http::Get().exchange = {Fail::Nothing, "3", {"yes"}};
    fake_http::Get().piece = 0;
    EXPECT_EQ(remote::FetchText("http://shop.test/1.txt"), "yes");
  }
  EXPECT_EQ(Count("OpenClient"), 1);
  EXPECT_EQ(Count("SendRequest"), 3) << "every call is a new exchange";
  EXPECT_EQ(fake_http::OpenHandles(), 1);

  remote::CloseClient();
  EXPECT_EQ(fake_http::OpenHandles(), 0);
  EXPECT_TRUE(fake_http::Get().misuse.empty());
  remote::FetchText("http://shop.test/1.txt");
  EXPECT_EQ(Count("OpenClient"), 2) << "a closed client is opened again";
}

TEST_F(FetchTextTest, OpensTheClientAgainAfterAFailedOpening) {
  fake_http::Get().exchange = {Fail::OpenClient};
  EXPECT_EQ(remote::FetchText("http://shop.test/1.txt"), "");
  fake_http::Get().exchange = {Fail::Nothing, "3", {"yes"}};
  EXPECT_EQ(remote::FetchText("http://shop.test/1.txt"), "yes");
  EXPECT_EQ(Count("OpenClient"), 2);
  EXPECT_EQ(Find("Connect")->arguments[0], "client#1");
}

TEST_F(FetchTextTest, KeepsTheClientAfterAFailedExchange) {
  fake_http::Get().exchange = {Fail::Send};
  EXPECT_EQ(remote::FetchText("http://shop.test/1.txt"), "");
  fake_http::Get().exchange = WithStatus(404, {Fail::Nothing, "3", {"yes"}});
  EXPECT_EQ(remote::FetchText("http://shop.test/1.txt"), "");
  fake_http::Get().exchange = {Fail::Nothing, "2", {"no"}};
  EXPECT_EQ(remote::FetchText("http://shop.test/1.txt"), "no");
  EXPECT_EQ(Count("OpenClient"), 1);
  EXPECT_EQ(fake_http::OpenHandles(), 1);
  EXPECT_TRUE(fake_http::Get().misuse.empty());
}

}  // namespace
