#include "support/ServiceRun.h"

#include "model/Company.h"
#include "model/DayEntry.h"
#include "service/QuillonNetworkOperation.h"
#include "service/RequestThrottle.h"
#include "settings/Keys.h"
#include "settings/QuillonPreferences.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using service::RequestThrottle;
using support::Reply;
using support::ServiceRun;
using Sleeps = std::vector<std::chrono::milliseconds>;

namespace {

/// `throttled`: the throttle or the facade.
void start(auto& throttled, int requests)
{
    for (int n = 0; n < requests; ++n)
        throttled.newRequestStarted();
}

} // namespace

class QuillonApiTest final : public QObject
{
    Q_OBJECT

private slots:
    void requestsRunInOrder()
    {
        ServiceRun run;
        QStringList expected;
        QStringList calls;
        for (int day = 1; day <= 12; ++day) {
            const QString key = u"GET /daily/%1/2013?slim=1"_s.arg(day);
            run.peer.answer(key.toStdString(), {Reply{200, "<daily/>"}});
            run.api.requestDailyTimesheetForDate(QDate(2013, 1, day));
            expected << key;
            calls << u"authenticationSucceeded"_s << u"requestDailyTimesheetDidSucceed"_s;
        }
        QCOMPARE(run.api.operationCount(), 12);
        QVERIFY(run.finish());
        QCOMPARE(run.peer.asked(), expected);
        QCOMPARE(run.outcomes.calls(), calls);
        QCOMPARE(run.outcomes.everyCall().count(u"allRequestsProcessed"_s), 1);
    }

    void thirtySixRequestsInFifteenSeconds()
    {
        ServiceRun run;
        run.peer.answer("GET /people/7", std::vector<Reply>(38, Reply{200, "<user/>"}));
        for (int n = 0; n < 36; ++n)
            run.api.requestUser(u"7"_s);
        QVERIFY(run.finish());
        QCOMPARE(run.time.sleeps(), Sleeps());

        run.time.advance(5s);
        QCOMPARE(run.api.currentThrottleWait(), std::optional(11s));
        run.api.requestUser(u"7"_s); // until the first is 15 s old, and one more
        run.api.requestUser(u"7"_s);
        QVERIFY(run.finish());
        QCOMPARE(run.time.sleeps(), Sleeps{11s});
        QCOMPARE(run.peer.asked().size(), 38);
    }

    void throttleWindow()
    {
        support::ManualTimeSource time;
        RequestThrottle throttle(time);
        start(throttle, 1);
        time.advance(2s);
        start(throttle, 34);
        QCOMPARE(throttle.currentThrottleWait(), std::nullopt);
        start(throttle, 1);
        QCOMPARE(throttle.currentThrottleWait(), std::optional(14s));
        time.advance(13s); // the first is just 15 s old, which still counts
        QCOMPARE(throttle.currentThrottleWait(), std::optional(1s));
        time.advance(1ms);
        QCOMPARE(throttle.currentThrottleWait(), std::nullopt);
        start(throttle, 1);
        QCOMPARE(throttle.currentThrottleWait(), std::optional(2999ms));
    }

    void throttleWithAClockSetBack()
    {
        support::ManualTimeSource time;
        RequestThrottle throttle(time);
        const auto began = time.now();
        start(throttle, 18);
        time.setNow(began - 10s);
        start(throttle, 18);
        time.setNow(began + 6s);
        // The second half is old by now, but stands behind a younger one.
        QCOMPARE(throttle.currentThrottleWait(), std::optional(10s));
        // Nobody waits for hours because the clock was wrong before.
        time.setNow(began - 3h);
        QCOMPARE(throttle.currentThrottleWait(), std::nullopt);
    }

    void passwordIsLookedUpForTheFirstRequest()
    {
        ServiceRun run;
        run.peer.answer("GET /people/7", {Reply{200, "<user/>"}, Reply{200, "<user/>"}});
        run.api.requestUser(u"7"_s);
        run.api.requestUser(u"7"_s);
        QCOMPARE(run.environment.secrets.asked, QStringList()); // the start of the program does not wait for it
        QVERIFY(run.finish());
        QCOMPARE(run.environment.secrets.asked.size(), 1);
        QCOMPARE(run.headerOfRequest(0, "Authorization"), "Basic YW5uQGV4YW1wbGUuY29tOnNlc2FtZQ==");
        QCOMPARE(run.headerOfRequest(1, "Authorization"), run.headerOfRequest(0, "Authorization"));
    }

    void mergesGoToTheHostWithoutDelegate()
    {
        // A host that merges, as the program's controller does.
        struct Controller final : public model::Host, public service::OutcomeReceiver
        {
            explicit Controller(ServiceRun& run) : m_run(run) { model::Host::set(this); }
            ~Controller() override { model::Host::set(&m_run); }
            store::Context* mainContext() override { return m_run.mainContext(); }
            model::User* currentUser() override { return nullptr; }
            model::User* currentUserInContext(store::Context&) override { return nullptr; }
            std::shared_ptr<store::Coordinator> coordinator() override { return m_run.coordinator(); }
            void mergeRequired(std::shared_ptr<const store::ChangeSet>) override { ++merges; }
            int merges = 0;
            ServiceRun& m_run;
        };
        ServiceRun run;
        const Controller controller(run);
        run.api.setDelegate(nullptr);
        run.peer.answer("GET /people/7", {Reply{200, "<user><id>7</id></user>"}});
        run.api.requestUser(u"7"_s);
        QVERIFY(run.finish());
        QCOMPARE(controller.merges, 2); // the account, then the person
        QCOMPARE(run.outcomes.everyCall(), QStringList());
    }

    void newCredentialsAreTheSavedOnes()
    {
        ServiceRun run;
        const QString here = QString::fromUtf8(run.peer.url({}, "local.localhost"));
        run.api.userCredentials().keepTimeHere({u"you@localhost"_s, u"secret"_s, u".local"_s, here});
        run.api.requestUser(u"7"_s);
        run.api.authenticateNewCredentialsAndNotify(&run.outcomes);
        QVERIFY(run.finish());
        QVERIFY(run.headerOfRequest(0, "Host").starts_with("local."));
        QVERIFY(run.headerOfRequest(1, "Host").starts_with("acme."));
    }

    void company()
    {
        ServiceRun run;
        model::Company* company = run.api.company();
        QVERIFY(company);
        QCOMPARE(company->subdomain(), u"acme"_s);
        QCOMPARE(run.api.company(), company);
        run.context.remove(*company);
        QVERIFY(run.context.save());
        QVERIFY(run.api.company());
        QCOMPARE(run.context.fetch({"Company"}).size(), 1U);
    }

    void quitsAtOnce()
    {
        // With a reply under way, while one waits for its turn, and while one waits for the service.
        const std::pair<Reply, int> rows[] = {{Reply::hanging(), 0}, {Reply{200, "<user/>"}, 36}, {Reply{503}, 0}};
        for (const auto& [reply, before] : rows) {
            ServiceRun run;
            run.time.blockSleeps();
            run.peer.answer("GET /people/7", {reply, reply});
            start(run.api, before);
            run.api.requestUser(u"7"_s);
            run.api.requestUser(u"7"_s);
            if (before == 0)
                QTRY_COMPARE(run.peer.asked().size(), 1);
            if (reply.fault != support::Fault::Hold)
                QTRY_COMPARE(run.time.sleeping(), 1);

            QElapsedTimer time;
            time.start();
            run.api.stop();
            QVERIFY2(time.elapsed() < 5000, qPrintable(QString::number(time.elapsed())));
            run.api.requestUser(u"7"_s);
            QCOMPARE(run.api.operationCount(), 0);
            QCoreApplication::processEvents();
            QCOMPARE(run.outcomes.everyCall(), QStringList());
            QCOMPARE(run.peer.asked().size(), before ? 0 : 1);
        }
    }

    void quitsInTheMiddleOfAnImport()
    {
        ServiceRun run;
        std::string sheet = "<daily><for_day>Tue, 1 Jan 2013</for_day><day_entries>";
        for (int id = 1; id <= 20'000; ++id)
            sheet += "<day_entry><id>" + std::to_string(id) + "</id><spent_at>2013-01-01</spent_at></day_entry>";
        run.peer.answer("GET /daily/1/2013?slim=1", {Reply{200, sheet + "</day_entries></daily>"}});
        static std::atomic<bool> s_imports = false;
        auto operation = std::make_unique<service::QuillonNetworkOperation>(
            u"/daily/1/2013?slim=1"_s,
            [](QByteArray xml, model::Company& company, store::Context& context) {
                s_imports = true;
                return model::DayEntry::parseXml(std::move(xml), company, context);
            },
            run.api.userCredentials(), run.api.services());
        operation->setNotificationDelegate(&run.outcomes);
        run.api.addOperation(std::move(operation));
        QTRY_VERIFY(s_imports);
        // What is known by now waits for the end, so that the main thread is woken once.
        QCoreApplication::processEvents();
        QCOMPARE(run.outcomes.everyCall(), QStringList());
        run.api.stop();
        QVERIFY(run.context.fetch({"DayEntry"}).empty());
    }
};

QTEST_GUILESS_MAIN(QuillonApiTest)
#include "QuillonApiTest.moc"
