// The account server's browser sign-in page: the form, its redirects to the
// desktop's loopback callback, and its refusals.
#include <gtest/gtest.h>

#include "account_server/account_fixture.h"
#include "common/percent_encoding.h"

namespace wexo::testing {
namespace {

// A state with characters that need escaping in HTML and encoding in a URL.
const std::string kState = "st<a>te&\"1' +";
// The page's form is expected to name this same path as its action, so one constant serves both
// the GET that shows the form and the POST that submits it.
const std::string kFormTarget = "/auth/google";

std::string form_query(const std::string& port, const std::string& state = kState) {
  return "?client=desktop&local_port=" + port + "&state=" + percent_encode(state);
}

// The body must already be form-encoded. The whole HttpReply is returned because callers check the
// location header and the HTML text, not a JSON body.
HttpReply post_form(const AccountServer& server, const std::string& body) {
  return server.send({.method = "POST",
                      .target = kFormTarget,
                      .headers = {{"Content-Type", "application/x-www-form-urlencoded"}},
                      .body = body});
}

// Port and state are fixed to those of the callback that the sign-in test compares with. The
// action is sent as it stands, so it must need no encoding.
std::string form_body(const std::string& email, const std::string& password, const std::string& action) {
  return "client=desktop&local_port=17343&state=" + percent_encode(kState) + "&email=" + percent_encode(email) +
         "&password=" + percent_encode(password) + "&action=" + action;
}

TEST(AccountServerBrowserSignIn, FormCarriesTheAttemptEscaped) {
  AccountServer server;
  const HttpReply page = server.send({.target = kFormTarget + form_query("17343")});
  ASSERT_EQ(page.status, 200) << page.body;
  EXPECT_EQ(page.headers.at("content-type"), "text/html; charset=utf-8");
  const std::string csp = page.headers.at("content-security-policy");
  EXPECT_NE(csp.find("default-src 'none'"), std::string::npos) << csp;
  // Browsers can apply form-action to the redirect that answers a form post too, so the callback
  // origin with this attempt's port has to stand beside 'self', or the way back to the desktop
  // could be blocked.
  EXPECT_NE(csp.find("form-action 'self' http://127.0.0.1:17343"), std::string::npos) << csp;
  // The state has been through both steps here: decoded from the URL, then escaped for an
  // attribute. The characters < > & " ' become entities, while the space and the plus sign come
  // out unchanged.
  EXPECT_NE(page.body.find(R"(name="state" value="st&lt;a&gt;te&amp;&quot;1&#39; +")"), std::string::npos)
      << page.body;
  EXPECT_NE(page.body.find(R"(name="local_port" value="17343")"), std::string::npos);
  EXPECT_NE(page.body.find(R"(action="/auth/google")"), std::string::npos);
  EXPECT_NE(page.body.find(R"(type="password")"), std::string::npos);
  EXPECT_NE(page.body.find(R"(value="cancel")"), std::string::npos);
  EXPECT_EQ(page.body.find("<script"), std::string::npos);
  EXPECT_EQ(page.body.find(kState), std::string::npos);  // never unescaped

  // 17352 is the highest port taken. With 17343 above and the refusals of 17342 and 17353 below,
  // both ends of the range are pinned.
  EXPECT_EQ(server.send({.target = "/auth/apple" + form_query("17352")}).status, 200);
}

TEST(AccountServerBrowserSignIn, BadAttemptsAreRefusedWithoutRedirect) {
  AccountServer server;
  struct Case {
    const char* name;
    std::string target;
    int status;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"port not a number", kFormTarget + form_query("abc"), 400, "INVALID_PORT"},
      {"port with a host", kFormTarget + form_query("80@evil.test"), 400, "INVALID_PORT"},
      {"port too large", kFormTarget + form_query("70000"), 400, "INVALID_PORT"},
      {"port zero", kFormTarget + form_query("0"), 400, "INVALID_PORT"},
      // Only the desktop's callback ports: the tokens go nowhere else.
      {"port below the callback range", kFormTarget + form_query("17342"), 400, "INVALID_PORT"},
      {"port above the callback range", kFormTarget + form_query("17353"), 400, "INVALID_PORT"},
      {"another loopback service", kFormTarget + form_query("8080"), 400, "INVALID_PORT"},
      {"state too long", kFormTarget + form_query("17343", std::string(513, 's')), 400, "INVALID_STATE"},
      {"no port", kFormTarget + "?client=desktop&state=s", 400, "INVALID_PORT"},
      {"no state", kFormTarget + form_query("17343", ""), 400, "INVALID_STATE"},
      {"another client", kFormTarget + "?client=web&local_port=17343&state=s", 400, "INVALID_CLIENT"},
      {"unknown provider", "/auth/github" + form_query("17343"), 404, "UNKNOWN_PROVIDER"},
  };
  for (const Case& c : cases) {
    const Reply reply = as_reply(server.send({.target = c.target}));
    EXPECT_EQ(reply.status, c.status) << c.name;
    EXPECT_EQ(refusal_code(reply), c.code) << c.name;
  }
  // The port comes back from the browser in the post, so it must be checked again there. Cancel is
  // used since it needs no account and would otherwise redirect at once.
  for (const char* port : {"x", "8080"}) {
    const HttpReply posted = post_form(server, "client=desktop&local_port=" + std::string(port) + "&state=s&action=cancel");
    EXPECT_EQ(posted.status, 400) << port;
    EXPECT_EQ(posted.headers.count("location"), 0u) << port;
  }
}

TEST(AccountServerBrowserSignIn, SignInRedirectsWithTokensAndCancelWithAnError) {
  AccountServer server;
  verified_account(server, "browser@example.test", "right password");
  const std::string callback = "http://127.0.0.1:17343/auth/callback?state=" + percent_encode(kState);

  const HttpReply wrong = post_form(server, form_body("browser@example.test", "wrong password", "sign_in"));
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(wrong.headers.count("location"), 0u);
  EXPECT_NE(wrong.body.find("The e-mail address or password is incorrect."), std::string::npos) << wrong.body;
  EXPECT_NE(wrong.body.find(R"(value="browser@example.test")"), std::string::npos);  // the form again, filled in

  const HttpReply good = post_form(server, form_body("browser@example.test", "right password", "sign_in"));
  ASSERT_EQ(good.status, 302) << good.body;
  const std::string location = good.headers.at("location");
  ASSERT_TRUE(location.starts_with(callback + "&access_token=")) << location;
  // 14 is the length of "&access_token=", and 15 below that of "&refresh_token=". The access token
  // ends where the refresh parameter begins, and the refresh token runs to the end of the URL, so
  // it has to be the last parameter.
  const std::size_t access_at = location.find("&access_token=") + 14;
  const std::size_t refresh_at = location.find("&refresh_token=");
  ASSERT_NE(refresh_at, std::string::npos) << location;
  const std::string access = percent_decode(location.substr(access_at, refresh_at - access_at));
  const std::string refresh = percent_decode(location.substr(refresh_at + 15));
  const Reply me = get_me(server, access);
  EXPECT_EQ(me.status, 200);
  EXPECT_EQ(me.body["email"], "browser@example.test");
  EXPECT_EQ(post(server, "/auth/refresh", {{"refresh_token", refresh}}).status, 200);

  // Cancelling works with both credentials empty, and the state still goes back so that the
  // desktop can match the answer to its attempt.
  const HttpReply cancelled = post_form(server, form_body("", "", "cancel"));
  ASSERT_EQ(cancelled.status, 302);
  EXPECT_EQ(cancelled.headers.at("location"),
            callback + "&error=access_denied&error_description=" +
                percent_encode("The sign-in was cancelled in the browser."));
}

TEST(AccountServerBrowserSignIn, FormCountsTowardsTheLoginLimit) {
  AccountServer server;
  const std::string body = form_body("nobody@example.test", "wrong password", "sign_in");
  // The address has no account, yet its failures count: five posts get 401 and the sixth gets 429,
  // as a page with a message.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(post_form(server, body).status, 401) << i;
  const HttpReply blocked = post_form(server, body);
  EXPECT_EQ(blocked.status, 429);
  EXPECT_NE(blocked.body.find("Too many failed sign-in attempts"), std::string::npos) << blocked.body;
}

}  // namespace
}  // namespace wexo::testing
