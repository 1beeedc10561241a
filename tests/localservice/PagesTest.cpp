#include "../support/InRow.h"
#include "../support/Limit.h"
#include "Scenario.h"

#include "PeerUser.h"
#include "pages/Form.h"

#include "support/VerifyEach.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

#include <arpa/inet.h>
#include <bit>
#include <curl/curl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <sys/fsuid.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Fields = QList<std::pair<QString, QString>>;

/// What a browser does, with nothing on the screen: it keeps the cookie and says where forms come from.
class Browser
{
public:
    explicit Browser(const Scenario& s) : Browser(s.service->url("acme")) {}
    explicit Browser(const std::string& base) : url(QString::fromStdString(base)), client(url, {}, {}) {}

    Answer get(const QString& target, const QStringList& headers = {}) { return send("GET", target, {}, headers); }

    Answer post(const QString& target, const Fields& fields, const QStringList& headers = {})
    {
        QUrlQuery query;
        for (const auto& [name, value] : fields)
            query.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
        const QStringList own = headers.isEmpty() ? QStringList{u"Origin: "_s + url.toLower()} : headers;
        return send("POST", target, query.toString(QUrl::FullyEncoded).toUtf8(), own);
    }

    Answer send(const QByteArray& method, const QString& target, const QByteArray& body, QStringList headers)
    {
        headers += u"Accept: text/html,*/*"_s;
        if (!cookie.isEmpty())
            headers += u"Cookie: theme=dark; "_s + cookie;
        const auto answer = client.send(method, target, body, headers);
        if (const QString given = answer.headers.value(u"set-cookie"_s); !given.isEmpty())
            cookie = given.contains(u"Max-Age=0"_s) ? QString() : given.section(u';', 0, 0);
        return answer;
    }

    Answer signIn(const QString& password = u"secret"_s, const Fields& more = {})
    {
        return post(u"/sign-in"_s,
                    Fields{{u"email"_s, u"ann@example.com"_s}, {u"password"_s, password}, {u"to"_s, u"/reports"_s}} +
                        more);
    }

    bool isSignedIn() { return get(u"/account"_s).status == 200; }
    QString token() { return inputs(get(u"/account"_s)).value(u"token"_s); }

    /// Names and values of a page's hidden inputs.
    static QMap<QString, QString> inputs(const Answer& page)
    {
        static const QRegularExpression input(u"type=\"hidden\" name=\"([^\"]*)\" value=\"([^\"]*)\""_s);
        QMap<QString, QString> result;
        for (const auto& match : input.globalMatch(QString::fromUtf8(page.body)))
            result[match.captured(1)] = match.captured(2).replace(u"&amp;"_s, u"&"_s).replace(u"&#10;"_s, u"\n"_s);
        return result;
    }

    const QString url;
    HttpClient client;
    QString cookie;
};

QString where(const Answer& answer)
{
    return QString::number(answer.status) + u' ' + answer.headers.value(u"location"_s);
}

/// From now on the kernel has no netlink for this thread.
bool refuseNetlink()
{
    constexpr std::uint32_t low = std::endian::native == std::endian::little ? 0 : 4;
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args) + low),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_NETLINK, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAFNOSUPPORT),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{std::size(code), code};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

/// Who is said to be at the other end of a connection from that address to that one, and after that end was closed.
QString userOfConnection(const in6_addr& server, int family)
{
    const auto isFour = family == AF_INET;
    sockaddr_in6 address{AF_INET6, 0, 0, server, 0};
    if (IN6_IS_ADDR_V4MAPPED(&server)) // nothing but a socket for both versions of IP gets there
        address.sin6_addr = in6addr_any;
    socklen_t length = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    const int listener = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int client = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::bind(listener, generic, length) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, generic, &length) != 0)
        return u"no such address"_s;
    address.sin6_addr = server;
    const sockaddr_in four{AF_INET, address.sin6_port, {htonl(INADDR_LOOPBACK)}, {}};
    if (::connect(client, isFour ? reinterpret_cast<const sockaddr*>(&four) : generic,
                  isFour ? sizeof four : sizeof address) != 0)
        return u"no connection"_s;
    const int accepted = ::accept(listener, nullptr, nullptr);
    const auto user = localservice::userAtOtherEnd(accepted);
    ::close(client);
    const auto after = localservice::userAtOtherEnd(accepted);
    ::close(accepted);
    ::close(listener);
    return QString::number(user ? int(*user) : -1) + (after ? u" still"_s : QString());
}

} // namespace

class PagesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_shared.emplace(); }
    void cleanupTestCase() { m_shared.reset(); }
    void theUserOfAConnectionIsKnown()
    {
        const auto expected = QString::number(::geteuid() == 0 ? 4242 : ::geteuid());
        in6_addr mapped{};
        ::inet_pton(AF_INET6, "::ffff:127.0.0.1", &mapped);
        QStringList known;
        // Also where the kernel answers no such questions, but has its tables.
        for (const bool netlink : {true, false})
            std::thread([&] {
                if (::geteuid() == 0)
                    ::setfsuid(4242); // of this thread alone
                if (!netlink && !refuseNetlink())
                    known += u"no filter"_s;
                known += userOfConnection(mapped, AF_INET);
                known += userOfConnection(mapped, AF_INET6);
                known += userOfConnection(in6addr_loopback, AF_INET6);
            }).join();
        if (known.contains(u"no such address"_s))
            QSKIP("this machine has no [::1]");
        QCOMPARE(known, QStringList(6, expected));
    }
    void readsForms()
    {
        const auto form = localservice::Form::read("a=1+2%C3%A4%0D%0Ab&&n=%201%20&n=7&n=x&flag&=3&bad=%zz%4&twice==");
        QCOMPARE(form.text("a"), std::string("1 2ä\nb"));
        QCOMPARE(form.trimmed("n"), std::string("1"));
        QCOMPARE(form.ids("n"), (std::vector<localservice::Id>{7}));
        QCOMPARE(QList<bool>({form.has("flag"), form.has(""), form.has("nothing")}), QList<bool>({true, true, false}));
        QCOMPARE(form.text("bad"), std::string("%zz%4"));
        QCOMPARE(form.text("twice"), std::string("="));
        QCOMPARE(localservice::Form::read("x=" + localservice::urlEncoded("&=+%\n ä\"")).text("x"),
                 std::string("&=+%\n ä\""));
    }

    void signsIn()
    {
        Scenario s;
        Browser browser(s);
        QCOMPARE(where(browser.get(u"/reports?from=1"_s)), u"303 /sign-in?to=%2Freports%3Ffrom%3D1"_s);
        QCOMPARE(browser.signIn(u"wrong"_s).status, 422);
        QVERIFY(browser.cookie.isEmpty());

        browser.cookie = u"quillon-session-"_s + browser.url.section(u':', 2) + u"=chosen-by-somebody"_s;
        const auto entered = browser.signIn();
        QCOMPARE(where(entered), u"303 /reports"_s);
        const QString first = browser.cookie;
        QCOMPARE(entered.headers.value(u"set-cookie"_s), first + u"; Path=/; HttpOnly; SameSite=Lax"_s);
        QVERIFY(first.startsWith(u"quillon-session-"_s + browser.url.section(u':', 2) + u'='));
        QCOMPARE(first.section(u'=', 1).size(), 64);
        QVERIFY(browser.isSignedIn());

        QCOMPARE(browser.signIn().status, 303);
        VERIFY_EACH(browser.cookie != first, browser.isSignedIn());
        const QString second = std::exchange(browser.cookie, first);
        QVERIFY(!browser.isSignedIn());

        // What gives entry stands in no file.
        QByteArray files;
        for (const auto& name : QDir(s.folder.filePath(u"deep"_s)).entryList(QDir::Files)) {
            QFile file(s.folder.filePath(u"deep/"_s + name));
            QVERIFY(file.open(QFile::ReadOnly));
            files += file.readAll();
        }
        VERIFY_EACH(files.contains("sessions"), !files.contains(second.section(u'=', 1).toUtf8()));
    }

    void slowsGuessingDownOnceInside()
    {
        Scenario s;
        Browser browser(s);
        browser.signIn();
        const QString token = browser.token();
        const auto change = [&](const QString& present) {
            return browser.post(u"/account/password"_s, {{u"token"_s, token},
                                                         {u"present-password"_s, present},
                                                         {u"new-password"_s, u"correct horse"_s},
                                                         {u"new-password-again"_s, u"correct horse"_s}});
        };
        for (int i = 0; i < 10; ++i)
            QCOMPARE(change(QString::number(i)).status, 422);
        QCOMPARE(change(u"secret"_s).status, 429);
        s.pass(15min);
        QCOMPARE(where(change(u"secret"_s)), u"303 /account?note=password"_s);
    }

    void sessionsEndWhenNotUsed()
    {
        Scenario s;
        Browser browser(s);
        browser.signIn();
        s.pass(12h - 1s);
        QVERIFY(browser.isSignedIn());
        s.restart();
        Browser again(s); // on another port, whose cookie has another name
        again.cookie = u"quillon-session-"_s + again.url.section(u':', 2) + u'=' + browser.cookie.section(u'=', 1);
        s.pass(12h - 1s);
        QVERIFY(again.isSignedIn());
        s.pass(12h + 1s);
        VERIFY_EACH(!again.isSignedIn(), where(again.get(u"/reports"_s)).endsWith(u"&why=ended"_s));
    }

    void sessionsEnd()
    {
        Scenario s;
        Browser browser(s);
        browser.signIn();
        for (int i = 0; i < 14; ++i) {
            QVERIFY(browser.isSignedIn());
            s.pass(12h);
        }
        QVERIFY(browser.isSignedIn());
        s.pass(1s); // after seven days
        QVERIFY(!browser.isSignedIn());

        browser.signIn();
        const QString cookie = browser.cookie;
        browser.get(u"/sign-out"_s); // nothing is done by looking
        QVERIFY(browser.isSignedIn());
        QCOMPARE(where(browser.post(u"/sign-out"_s, {{u"token"_s, browser.token()}})),
                 u"303 /sign-in?to=%2Fdaily&why=out"_s);
        QVERIFY(browser.cookie.isEmpty());
        browser.cookie = cookie;
        QVERIFY(!browser.isSignedIn());

        browser.signIn();
        VERIFY_EACH(s.database().setPassword("acme", "ann@example.com", "another"), !browser.isSignedIn());
        browser.signIn(u"another"_s);
        QVERIFY(browser.isSignedIn());
        s.run("UPDATE people SET active = 0");
        QVERIFY(!browser.isSignedIn());
    }

    void refusesOtherSites()
    {
        const std::tuple<const char*, QStringList, bool> rows[] = {
            {"its own origin", {u"Origin: http://HOST"_s}, true},
            {"behind a proxy with TLS", {u"Origin: https://HOST"_s}, true},
            {"no origin, but told by the browser", {u"Sec-Fetch-Site: same-origin"_s}, true},
            {"nothing told", {u"X-Nothing: 1"_s}, false},
            {"another site", {u"Origin: http://evil.example"_s}, false},
            {"another account", {u"Origin: http://other.localhost:99"_s}, false},
            {"a longer name", {u"Origin: http://HOST.evil.example"_s}, false},
            {"no scheme", {u"Origin: HOST"_s}, false},
            {"a sandbox", {u"Origin: null"_s, u"Sec-Fetch-Site: same-origin"_s}, false},
            {"a neighbour", {u"Sec-Fetch-Site: same-site"_s}, false},
            {"a foreign name that leads here", {u"Origin: http://evil.example"_s, u"Host: evil.example"_s}, false}};
        for (const auto& [name, told, ours] : rows) {
            const support::InRow row(name);
            Browser browser(*m_shared);
            QStringList headers = told;
            headers.replaceInStrings(u"HOST"_s, browser.url.section(u"://"_s, 1));
            const Fields credentials{{u"email"_s, u"ann@example.com"_s}, {u"password"_s, u"secret"_s}};
            QCOMPARE(browser.post(u"/sign-in"_s, credentials, headers).headers.contains(u"set-cookie"_s), ours);

            browser.signIn();
            const auto ended = browser.post(u"/sign-out"_s, {{u"token"_s, browser.token()}}, headers);
            QCOMPARE(ended.status, ours ? 303 : headers.size() == 2 && headers[1].startsWith(u"Host"_s) ? 421 : 403);
            QCOMPARE(browser.isSignedIn(), !ours);
        }
    }

    // That what was typed is kept for whoever signs in next is tested in a browser.
    void keepsNoPasswordsOfEndedSessions()
    {
        Scenario s;
        Browser browser(s);
        browser.signIn();
        const QString old = browser.token();
        s.pass(13h);
        browser.signIn();
        // A form of an earlier session is shown in the present one; passwords are never.
        const auto held =
            browser.post(u"/entries/1"_s, {{u"token"_s, old}, {u"notes"_s, u"Two <lines>\nand & more"_s}});
        VERIFY_EACH(held.body.contains("Not Saved Yet"), held.body.contains("Two &lt;lines&gt;"));
        QVERIFY(Browser::inputs(held)[u"token"_s] != old);
        const auto secret =
            browser.post(u"/account/password"_s, {{u"token"_s, old}, {u"password"_s, u"typed-by-mistake"_s}});
        QCOMPARE(secret.status, 403);
        QVERIFY(!secret.body.contains("typed-by-mistake"));
        // What is held leads to this site only.
        const auto led =
            browser.signIn(u"secret"_s, {{u"held_target"_s, u"//evil.example"_s}, {u"held_fields"_s, u"a=b"_s}});
        QCOMPARE(led.status, 200);
        QVERIFY(!led.body.contains("evil"));
    }

    void linksSignInOnce()
    {
        Scenario s;
        Browser browser(s);
        const auto link = [&](const char* target = "/reports?from=1", const char* who = "ann@example.com") {
            const auto address = QString::fromStdString(s.service->signInLink("acme", who, target));
            return address.startsWith(browser.url) ? address.mid(browser.url.size()) : QString();
        };
        const QString first = link();
        for (const QString& ahead :
             {u"Sec-Purpose: prefetch"_s, u"Sec-Fetch-Site: cross-site"_s, u"Sec-Fetch-Dest: image"_s})
            QCOMPARE(where(browser.get(first, {ahead})), u"303 /sign-in?to=%2Freports%3Ffrom%3D1"_s);
        QCOMPARE(browser.send("HEAD", first, {}, {}).headers.contains(u"set-cookie"_s), false);
        s.pass(60s);
        QCOMPARE(where(browser.get(first, {u"Sec-Fetch-Site: none"_s})), u"303 /reports?from=1"_s);
        QVERIFY(browser.isSignedIn());
        QCOMPARE(where(browser.get(first)), u"303 /reports?from=1"_s);

        Browser other(s);
        QCOMPARE(where(other.get(first)), u"303 /sign-in?to=%2Freports%3Ffrom%3D1&why=link"_s);
        const QString late = link();
        s.pass(61s);
        QCOMPARE(where(other.get(late)), u"303 /sign-in?to=%2Freports%3Ffrom%3D1&why=link"_s);
        QCOMPARE(where(other.get(link("//evil.example/"))), u"303 /daily"_s);
        QVERIFY(other.isSignedIn());
        // Somebody who is signed in needs no new session, but the link is used up.
        const QString known = link();
        const QString cookie = browser.cookie;
        QCOMPARE(where(browser.get(known)), u"303 /reports?from=1"_s);
        QCOMPARE(browser.cookie, cookie);
        QVERIFY(where(Browser(s).get(known)).endsWith(u"why=link"_s));
        // One of somebody else makes the browser theirs.
        QVERIFY(s.database().addPerson({s.acme.id, "bob@example.com", "secret", "Bob", "Stone"}));
        QCOMPARE(where(browser.get(link("/account", "bob@example.com"))), u"303 /account"_s);
        QVERIFY(browser.get(u"/account"_s).body.contains("bob@example.com"));
        QCOMPARE(s.service->signInLink("acme", "nobody@example.com", "/x"), s.service->url("acme") + "/x");
    }

    void pagesShowAndCarryWhatWasBooked()
    {
        Scenario s;
        s.add(u"hours=1.5"_s);
        s.post(u"/daily/add"_s, requestBody(u"project_id=1 task_id=2 hours=1"_s));
        Browser browser(s);
        browser.signIn();
        // The shares of a bar lie side by side.
        const auto day = browser.get(u"/daily"_s);
        QVERIFY2(day.body.contains(R"(<rect class="other" x="60.00" width="40.00")"), day.body);
        // Who searches among all projects keeps the one chosen before.
        const auto search = browser.post(
            u"/entries/projects"_s, {{u"token"_s, browser.token()}, {u"booking"_s, u"1-2"_s}, {u"words"_s, u"w"_s}});
        QCOMPARE(Browser::inputs(search).value(u"booking"_s), u"1-2"_s);
        // What is archived is offered apart.
        QVERIFY(!browser.get(u"/reports"_s).body.contains("Archived"));
        s.run("UPDATE tasks SET active = 0 WHERE id = 2");
        QVERIFY(browser.get(u"/reports"_s).body.contains(R"(<optgroup label="Archived")"));
    }

    void sessionsAreForTheirUser()
    {
        if (::geteuid() != 0)
            QSKIP("only root can be two users");
        const std::tuple<const char*, Scenario::Over, QString, bool> rows[] = {
            {"with a password", Scenario::Over::Plain, u"127.0.0.1"_s, false},
            {"by a link", Scenario::Over::Plain, u"127.0.0.1"_s, true},
            // Whoever comes over the network belongs to no user of this machine.
            {"over TLS", Scenario::Over::Tls, u"127.0.0.1"_s, false},
            {"with a password, [::1]", Scenario::Over::Plain, u"::1"_s, false},
            {"by a link, [::1]", Scenario::Over::Plain, u"::1"_s, true}};
        for (const auto& [name, over, source, byLink] : rows) {
            const support::InRow row(name);
            Scenario s(over);
            Browser own(s);
            Browser other(s);
            for (Browser* browser : {&own, &other}) {
                browser->client.source = source;
                browser->client.trusted = s.client(s.acme)->trusted;
            }
            if (own.get(u"/sign-in"_s).error == CURLE_INTERFACE_FAILED)
                QSKIP("this machine has no [::1]");
            QVERIFY(::seteuid(4242) == 0);
            other.get(u"/sign-in"_s); // from here on it has a connection, which is that user's
            QVERIFY(::seteuid(0) == 0);
            const auto address = QString::fromStdString(s.service->signInLink("acme", "ann@example.com", "/reports"));
            const auto link = address.mid(own.url.size());
            QVERIFY(!byLink || where(other.get(link)) == u"303 /sign-in?to=%2Freports&why=user"_s);
            QCOMPARE(where(byLink ? own.get(link) : own.signIn()), u"303 /reports"_s);
            QVERIFY(own.isSignedIn());
            const bool isAnybodys = over == Scenario::Over::Tls;
            const QString token = own.token();
            const QString stolen = own.cookie;

            other.cookie = stolen;
            QCOMPARE(other.isSignedIn(), isAnybodys);
            if (isAnybodys)
                continue;
            QCOMPARE(other.post(u"/sign-out"_s, {{u"token"_s, token}}).status, 303);
            // Nor does one that begins take the place of the other's.
            other.cookie = stolen;
            QCOMPARE(where(other.signIn()), u"303 /reports"_s);
            QCOMPARE(QList<bool>({other.isSignedIn(), own.isSignedIn()}), QList<bool>({true, true}));
            own.cookie = other.cookie;
            QVERIFY(!own.isSignedIn());
            if (byLink || source != u"127.0.0.1"_s)
                continue;
            // Who guesses is kept out, and nobody else.
            for (int i = 0; i < 10; ++i)
                QCOMPARE(other.signIn(QString::number(i)).status, 422);
            QCOMPARE(other.signIn().status, 429);
            QCOMPARE(where(own.signIn()), u"303 /reports"_s);
        }
    }

    void saysWhenTheUserCannotBeTold()
    {
        Scenario s;
        Browser browser(s);
        Browser before(s);
        QCOMPARE(before.signIn().status, 303);
        browser.get(u"/sign-in"_s); // from here on it has a connection
        browser.cookie = before.cookie;
        const auto address = QString::fromStdString(s.service->signInLink("acme", "ann@example.com", "/reports"));
        const auto link = address.mid(browser.url.size());
        {
            // As the kernel's tables, by which it could be told.
            const support::Limit none = support::Limit::noMoreFiles();
            QCOMPARE(where(browser.get(u"/reports"_s)), u"303 /sign-in?to=%2Freports&why=ended"_s);
            const auto there = browser.get(link).headers.value(u"location"_s);
            QCOMPARE(there, u"/sign-in?to=%2Freports&why=user"_s);
            QVERIFY(browser.get(there).body.contains("cannot tell whose browser"));
            const auto refused = browser.signIn();
            QCOMPARE(refused.status, 403);
            QVERIFY(refused.body.contains("cannot tell whose browser this is"));
        }
        // Nothing of it stays with the connection, and nothing was used up.
        QVERIFY(browser.isSignedIn());
        browser.cookie.clear();
        QCOMPARE(where(browser.get(link)), u"303 /reports"_s);
    }

    void theProgramNeedsNoAdvice()
    {
        QTemporaryDir folder;
        localservice::Service service(
            {.dataFile = folder.filePath(u"x.sqlite"_s).toStdString(), .ownerPassword = "made for this run"});
        const auto database = service.database();
        VERIFY_EACH(database, (*database)->ensureSampleAccount("me@localhost"), service.start());
        Browser browser(service.url("local"));
        const auto link = QString::fromStdString(service.signInLink("local", "me@localhost", "/account"));
        QCOMPARE(where(browser.get(link.mid(browser.url.size()))), u"303 /account"_s);
        const auto account = browser.get(u"/account"_s);
        VERIFY_EACH(account.body.contains("In a browser"), account.body.contains("Current password"));
        VERIFY_EACH(!account.body.contains("Info.json"), !account.body.contains("asks for it"));

        Browser other(*m_shared);
        other.signIn();
        QVERIFY(other.get(u"/account"_s).body.contains("Info.json"));
    }

    void protectsEveryAnswer()
    {
        const QString page = u"Accept: text/html"_s;
        const std::tuple<const char*, QByteArray, QString, QStringList, int> rows[] = {
            {"page", "GET", u"/sign-in"_s, {page}, 200},
            {"head of a page", "HEAD", u"/sign-in"_s, {page}, 200},
            {"redirection", "GET", u"/daily"_s, {page}, 303},
            {"asset that is not there", "GET", u"/assets/x.css"_s, {page}, 404},
            {"XML", "GET", u"/account/who_am_i"_s, {u"Authorization: Basic YW5uQGV4YW1wbGUuY29tOnNlY3JldA=="_s}, 200},
            {"XML for a stranger", "GET", u"/daily"_s, {}, 401},
            {"form from elsewhere", "POST", u"/entries"_s, {page, u"Origin: http://evil.example"_s}, 403},
            {"unknown account", "GET", u"/"_s, {page, u"Host: nobody.localhost"_s}, 404},
            {"foreign name", "GET", u"/"_s, {page, u"Host: evil.example"_s}, 421},
            {"other method", "DELETE", u"/daily"_s, {page}, 405},
            {"method that nobody has", "TRACE", u"/daily"_s, {page}, 405},
            {"no length", "POST", u"/entries"_s, {page, u"Content-Length:"_s}, 411},
            {"too long", "POST", u"/entries"_s, {page, u"Content-Length: 99999999"_s}, 413},
            {"compressed", "POST", u"/entries"_s, {page, u"Content-Encoding: gzip"_s}, 415}};
        for (const auto& [name, method, target, headers, status] : rows) {
            const support::InRow row(name);
            HttpClient client(QString::fromStdString(m_shared->service->url("acme")), {}, {});
            const auto answer = client.send(method, target, {}, headers);
            QCOMPARE(answer.error, CURLE_OK);
            QCOMPARE(answer.status, status);
            const QMap<QString, QString> wanted{
                {u"content-security-policy"_s,
                 u"default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; "
                 "frame-ancestors 'none'; base-uri 'none'"_s},
                {u"x-content-type-options"_s, u"nosniff"_s},
                {u"x-frame-options"_s, u"DENY"_s},
                {u"referrer-policy"_s, u"same-origin"_s},
                {u"cross-origin-opener-policy"_s, u"same-origin"_s},
                {u"cross-origin-resource-policy"_s, u"same-origin"_s},
                {u"cache-control"_s, u"no-store"_s},
            };
            for (const auto& [header, value] : wanted.asKeyValueRange())
                QCOMPARE(answer.headers.value(header), value);
            VERIFY_EACH(!answer.headers.contains(u"server"_s),
                        !answer.headers.contains(u"access-control-allow-origin"_s));
            QCOMPARE(answer.headers.contains(u"allow"_s), status == 405);
            QVERIFY(!answer.headers.contains(u"strict-transport-security"_s));
        }
    }

    void assetsAreKeptForGood()
    {
        HttpClient client(QString::fromStdString(m_shared->service->url("acme")), {}, {});
        const auto page = client.send("GET", u"/sign-in"_s, {}, {u"Accept: text/html"_s});
        const auto asset = QRegularExpression(u"href=\"(/assets/[^\"]+)\""_s).match(QString::fromUtf8(page.body));
        const auto answer = client.get(asset.captured(1));
        QCOMPARE(answer.status, 200);
        QVERIFY(answer.headers.value(u"cache-control"_s).contains(u"immutable"_s));
        QCOMPARE(answer.headers.value(u"x-content-type-options"_s), u"nosniff"_s);
    }

    void protectsOverTls()
    {
        Scenario s(Scenario::Over::Tls);
        Browser browser(s);
        browser.client.trusted = s.client(s.acme)->trusted;
        const QString host = browser.url.section(u"://"_s, 1);
        const Fields fields{{u"email"_s, u"ann@example.com"_s}, {u"password"_s, u"secret"_s}};
        QCOMPARE(browser.post(u"/sign-in"_s, fields, {u"Origin: http://"_s + host}).status, 403);
        const auto entered = browser.signIn();
        QVERIFY(entered.headers.value(u"set-cookie"_s).startsWith(u"__Host-quillon-session-"_s));
        QVERIFY(entered.headers.value(u"set-cookie"_s).endsWith(u"; Path=/; HttpOnly; SameSite=Lax; Secure"_s));
        QVERIFY(browser.isSignedIn());
        const auto elsewhere = browser.get(u"/sign-in"_s, {u"Host: acme.example.com:99"_s});
        QCOMPARE(elsewhere.status, 200);
        QCOMPARE(elsewhere.headers.value(u"strict-transport-security"_s), u"max-age=15552000"_s);
        QVERIFY(!entered.headers.contains(u"strict-transport-security"_s));
        QCOMPARE(s.service->signInLink("acme", "ann@example.com", "/x"), s.service->url("acme") + "/x");
    }

private:
    // For what leaves no trace in the service: each new one hashes its first password slowly.
    std::optional<Scenario> m_shared;
};

QTEST_GUILESS_MAIN(PagesTest)
#include "PagesTest.moc"
