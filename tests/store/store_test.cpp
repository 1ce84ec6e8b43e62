// The number store against a PostgreSQL server the test suite started
// itself (scripts/store_server.sh, a CTest fixture); KESTRELON_TEST_STORE
// names the file holding its URI. Each test works on a product of its own.
#include "cli/cli.h"
#include "numbering/numbering_panel.h"
#include "numbering/temp_dir.h"
#include "numbering/unit_numbers.h"
#include "platform/virtual_clock.h"
#include "store/pg_unit_numbers.h"
#include "support/station_bench.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

namespace kestrelon {
namespace {

using store::PgConnection;
using store::PgError;
using store::PgRows;

std::string serverUri() {
    const char* file = std::getenv("KESTRELON_TEST_STORE");
    std::ifstream in(file ? file : "");
    std::string uri;
    std::getline(in, uri);
    return uri;
}

std::string uniqueName(const std::string& prefix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = prefix + info->name() + std::to_string(std::random_device{}() % 100000);
    for (char& c : name)
        c = std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_';
    return name;
}

// Draws that two generators can share, so that random RF IDs compare.
struct SeededRandom : RFIDRandomSource {
    explicit SeededRandom(unsigned seed) : engine(seed) {}
    std::mt19937 engine;
    uint32_t draw24() override { return engine() & 0xFFFFFF; }
};

// A settings file with the given generator lines, and the station's own
// counters in it.
struct FileSide {
    testing_support::TempDir dir;
    NumberingGenerators generators;
    Observed<NumberingBoxes> boxes;
    NumberingPanel panel{generators, boxes, [] {}};
    SettingsFile file;
    Observed<ProductSettings> options;
    RunState run;
    FileUnitNumbers numbers{generators, panel, file, options, run};

    FileSide(VirtualClock& clock, const std::string& lines, unsigned seed = 1)
        : file(dir.file("TX.ini"), ComponentContext{clock, std::make_shared<SeededRandom>(seed)}) {
        std::ofstream(dir.file("TX.ini"), std::ios::binary) << "[TX]\r\n" << lines;
        KnownDeviceTable devices{};
        const auto batch = options.batch();
        EXPECT_TRUE(file.load(options.data(), run, devices, generators).ok);
        run.NotYetActivated = 0;
    }
};

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        uri = serverUri();
        ASSERT_FALSE(uri.empty()) << "no test server (KESTRELON_TEST_STORE)";
        PgError e;
        admin = PgConnection::open(uri, "store test", e);
        ASSERT_TRUE(admin && store::PrepareSchema(*admin, true, e)) << e.message;
        product = uniqueName("p_");
    }
    // The product's generators from a settings file, as store init takes them.
    void import(const NumberingGenerators& g) {
        PgError e;
        ASSERT_TRUE(store::WriteGenerators(*admin, product, store::ValuesOf(g), e)) << e.message;
    }
    std::unique_ptr<PostgresUnitNumbers> station(const std::string& name,
                                                 std::shared_ptr<RFIDRandomSource> random = nullptr) {
        return std::make_unique<PostgresUnitNumbers>(NumberStoreConfig{uri, product, name},
                                                     ComponentContext{clock, std::move(random)});
    }
    std::string query(const std::string& sql) {
        PgRows rows;
        PgError e;
        EXPECT_TRUE(admin->exec(sql, {product}, rows, e)) << e.message;
        return rows.at(0, 0);
    }

    std::string uri, product;
    std::unique_ptr<PgConnection> admin;
    VirtualClock clock;
};

const char* kSerial = "RXSNINFO=object TProdSN;  IsSN = True;  IsDate = True;  FixSNByteCount = 2;  FixSN = 16706;"
                      "  IncSNByteCount = 2;  IncInitSN = 65533;  IsFixAscii = True;end;\r\n"
                      "TXSNINFO=object TProdSN;  IsSN = True;  IsDate = False;  FixSNByteCount = 5;"
                      "  IncSNByteCount = 1;  IncInitSN = 253;end;\r\n";

// The generators' state taken from the store and from a settings file give
// the same unit the same numbers and leave the same stored text, after
// PASS and FAIL (its serial numbers given back) alike.
class SameNumbersTest : public StoreTest, public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(SameNumbersTest, AsTheSettingsFile) {
    import(FileSide(clock, std::string(kSerial) + GetParam().second).generators);
    for (unsigned i = 0; i < 30; ++i) {
        store::GeneratorValues now;
        bool found = false;
        PgError e;
        ASSERT_TRUE(store::ReadGenerators(*admin, product, now, found, e) && found);
        std::string lines;
        for (size_t k = 0; k < now.size(); ++k) lines += std::string(store::kGeneratorNames[k]) + "=" + now[k] + "\r\n";
        FileSide side(clock, lines, i);
        auto shared = station("same", std::make_shared<SeededRandom>(i));
        ReservedNumbers fromFile, fromStore;
        const std::string id = product + "-" + std::to_string(i);
        ASSERT_TRUE(side.numbers.reserve(id, fromFile).ok);
        const SettingsStatus reserved = shared->reserve(id, fromStore);
        ASSERT_TRUE(reserved.ok) << reserved.message;
        EXPECT_EQ(fromStore.rxSn, fromFile.rxSn) << "unit " << i;
        EXPECT_EQ(fromStore.txSn, fromFile.txSn) << "unit " << i;
        EXPECT_EQ(fromStore.rxRfid, fromFile.rxRfid) << "unit " << i;
        EXPECT_EQ(fromStore.txRfid, fromFile.txRfid) << "unit " << i;
        ASSERT_TRUE(store::ReadGenerators(*admin, product, now, found, e) && found);
        EXPECT_EQ(now, store::ValuesOf(side.generators)) << "unit " << i;
        const bool pass = i % 3 != 1;   // every third unit fails
        ASSERT_TRUE((pass ? shared->settlePass(fromStore, {}) : shared->settleFail(fromStore, {"x", 1, {}})).ok);
    }
    EXPECT_EQ(query("SELECT count(*) FROM kestrelon.reservations WHERE product = $1 AND serials_given_back"), "10");
}

INSTANTIATE_TEST_SUITE_P(
    Generators, SameNumbersTest,
    ::testing::Values(
        // Sequential IDs over reserved bytes and a shifted high byte.
        std::pair{"sequential", "RXRFIDINFO=object TProdRFID;  IsRandom = False;  IncInitRFID = 1193214;end;\r\n"
                                "TXRFIDINFO=object TProdRFID;  IsRandom = False;  IncInitRFID = 1179646;end;\r\n"},
        std::pair{"random", "RXRFIDINFO=object TProdRFID;  IsRandom = True;end;\r\n"
                            "TXRFIDINFO=object TProdRFID;  IsRandom = True;end;\r\n"},
        // RX and TX from one start: the mouse's ID one higher.
        std::pair{"same_start", "RXRFIDINFO=object TProdRFID;  IsRandom = False;  IncInitRFID = 5000;end;\r\n"
                                "TXRFIDINFO=object TProdRFID;  IsRandom = False;  IncInitRFID = 5000;end;\r\n"}),
    [](const auto& info) { return std::string(info.param.first); });

// A FAIL gives its serial numbers back only while no other station took
// numbers since, and only once.
TEST_F(StoreTest, FailGivesSerialsBackOnlyWhenNothingMovedSince) {
    FileSide side(clock, kSerial);
    import(side.generators);
    auto a = station("a"), b = station("b");
    ReservedNumbers u1, u2, u3, u4;
    ASSERT_TRUE(a->reserve("u1-" + product, u1).ok);
    ASSERT_TRUE(b->reserve("u2-" + product, u2).ok);
    ASSERT_TRUE(a->settleFail(u1, {}).ok);   // b has moved the rows: u1's numbers stay a gap
    ASSERT_TRUE(b->settleFail(u2, {}).ok);   // untouched since: given back
    ASSERT_TRUE(b->settleFail(u2, {}).ok);   // settled already: nothing more
    ASSERT_TRUE(a->reserve("u3-" + product, u3).ok);
    EXPECT_EQ(u3.rxSn, u2.rxSn);
    EXPECT_EQ(u3.txSn, u2.txSn);
    EXPECT_NE(u3.rxRfid, u2.rxRfid);   // RF IDs stay taken
    ASSERT_TRUE(a->settlePass(u3, {}).ok);
    ASSERT_TRUE(a->reserve("u4-" + product, u4).ok);
    EXPECT_NE(u4.rxSn, u3.rxSn);
    EXPECT_EQ(query("SELECT count(*) FROM kestrelon.reservations WHERE product = $1 AND serials_given_back"), "1");
}

// The connection dropped after the reservation: the outcome still reaches
// the store, through a new connection.
TEST_F(StoreTest, OutcomeAfterTheConnectionWasDropped) {
    FileSide side(clock, kSerial);
    import(side.generators);
    auto a = station(product);
    ReservedNumbers u;
    ASSERT_TRUE(a->reserve("dropped-" + product, u).ok);
    PgRows rows;
    PgError e;
    ASSERT_TRUE(admin->exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = $1",
                            {"kestrelon-mfg " + product}, rows, e));
    ASSERT_EQ(rows.rows.size(), 1u);
    const SettingsStatus settled = a->settlePass(u, {{}, 12, R"({"result":"PASS"})"});
    EXPECT_TRUE(settled.ok) << settled.message;
    EXPECT_EQ(a->pendingOutcomes(), 0u);
    EXPECT_EQ(query("SELECT outcome || ' ' || (record->>'result') FROM kestrelon.reservations WHERE product = $1"),
              "pass PASS");
}

// What keeps a unit from being numbered is told, naming the server, and
// says whether waiting can help.
TEST_F(StoreTest, RefusalsNameTheStoreAndTheWayOut) {
    FileSide side(clock, kSerial);
    import(side.generators);
    PgError e;
    const std::string empty = uniqueName("empty_");
    ASSERT_TRUE(admin->script("CREATE DATABASE " + empty, e)) << e.message;
    ASSERT_TRUE(admin->exec("UPDATE kestrelon.generators SET value = 'garbage' WHERE product = $1 AND name = 'TXSNINFO'",
                            {product}, e));
    struct Case {
        std::string uri, product, says;
        bool retryLater;
    } cases[] = {
        {"postgresql://kestrelon@/kestrelon?host=/nonexistent-socket-dir", product, "does not answer", true},
        {"postgresql://kestrelon@/" + empty + "?host=" + uri.substr(uri.find("host=") + 5), product, "store init",
         false},
        {uri, product + "-missing", "holds no generators for product", false},
        {uri, product, "damaged generator TXSNINFO", false},
    };
    for (const Case& c : cases) {
        PostgresUnitNumbers s(NumberStoreConfig{c.uri, c.product, "x"}, ComponentContext{clock, nullptr});
        ReservedNumbers out;
        const SettingsStatus r = s.reserve("refused-" + product, out);
        EXPECT_FALSE(r.ok) << c.says;
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
        EXPECT_NE(r.message.find("postgresql://kestrelon@/"), std::string::npos) << r.message;
        EXPECT_EQ(r.retryLater, c.retryLater) << r.message;
    }
    admin->script("DROP DATABASE " + empty, e);
}

// A station whose settings name the store takes every number from it and
// says so; a password in the settings file numbers no unit at all.
TEST_F(StoreTest, StationUsesTheStoreItsSettingsName) {
    import(FileSide(clock, kSerial).generators);
    for (const std::string& named : {uri, std::string("postgresql://kestrelon:secret@/kestrelon?host=/nonexistent")}) {
        test::StationBench b;
        std::ofstream(b.settingsPath(), std::ios::binary)
            << "[TX]\r\nNumberStore=" << named << "\r\nNumberStoreProduct=" << product << "\r\n";
        const SettingsStatus started = b.st->StartUp();
        b.st->FormActivate();
        ASSERT_TRUE(b.plugAndDetect());
        const UnitRecord& unit = b.go();
        if (named == uri) {
            EXPECT_TRUE(started.ok) << started.message;
            EXPECT_EQ(b.st->sharedStoreName(), store::ServerName(uri) + ", product " + product);
            EXPECT_TRUE(unit.passed) << unit.reason;
            EXPECT_EQ(query("SELECT rx_sn || ' ' || outcome FROM kestrelon.reservations WHERE product = $1"),
                      unit.rxSn + " pass");
        } else {
            EXPECT_FALSE(started.ok);
            EXPECT_NE(started.message.find("never in the settings file"), std::string::npos) << started.message;
            EXPECT_TRUE(unit.refused);
        }
    }
}

TEST(StoreNames, NeverShowThePassword) {
    struct Case {
        const char *uri, *name;
        bool password;
    } cases[] = {
        {"postgresql://line:secret@db.example:5433/numbers", "postgresql://line@db.example:5433/numbers", true},
        {"host=/run/pg dbname=numbers password=x", "postgresql:///numbers?host=/run/pg", true},
        {"postgresql:///numbers?host=/run/pg&user=line", "postgresql://line@/numbers?host=/run/pg", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store::ServerName(c.uri), c.name);
        EXPECT_EQ(store::HasPassword(c.uri), c.password) << c.uri;
    }
}

// kestrelon-mfg-cli store: exit codes and what each action prints.
TEST_F(StoreTest, StoreCommands) {
    testing_support::TempDir dir;
    std::ofstream(dir.file("TX.ini"), std::ios::binary) << "[TX]\r\n" << kSerial;
    auto cli = [](std::vector<std::string> args) {
        std::ostringstream out, err;
        const int code = cli::runCli(args, out, err);
        return std::make_pair(code, out.str() + err.str());
    };
    const std::string settings = "--settings=" + dir.file("TX.ini");
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string says;
    } cases[] = {
        {{"store", "init", uri, settings, "--product", product}, 0, "next unit: RX SN "},
        {{"store", "init", uri, settings, "--product", product}, 1, "already holds product"},
        {{"store", "init", uri, settings, "--product", product, "--force"}, 0, "TXSNINFO=object TProdSN"},
        {{"store", "init", uri, "--settings=" + dir.file("none.ini"), "--product", product}, 1, "no settings file"},
        {{"store", "show", uri, "--product", product}, 0, "INTERRUPTED"},
        {{"store", "show", uri, "--product", product + "x"}, 1, product},
        {{"store", "export", uri, "--product", product, "--since", "yesterday"}, 0, ""},
        {{"store", "export", uri, "--product", product, "--format", "csv"}, 0, "unit,product,station,reserved"},
        {{"store", "export", uri, "--since", "not a time"}, 2, "--since"},
        {{"store", "drop", uri}, 2, "init, show or export"},
        {{"store", "show", "postgresql:///numbers?no_such_option=1"}, 2, "URI"},
    };
    for (const Case& c : cases) {
        const auto [code, text] = cli(c.args);
        EXPECT_EQ(code, c.code) << c.args[1] << ": " << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
    }
}

} // namespace
} // namespace kestrelon
