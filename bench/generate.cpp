// Fills a new database with a realistic training organisation: towns, titles, counties,
// countries, organisations, characteristics, role types and (by default) 100,000 contacts,
// each with a few characteristics, some with roles; venues, facilities, 10,000 courses with
// 50,000 events, their bookings, enrolments and attendance, and assessments with more than a
// million candidates. The same seed gives the same data.
//
//   tbgenerate --sqlite FILE [--contacts N] [--seed S]
//   tbgenerate --pg "host=H port=P user=U password=W" --database NAME [--contacts N] [--seed S]
//
// An existing file or database of that name is replaced.
#include "BenchSupport.h"

#include "core/Schema.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <array>
#include <random>

namespace {

// any() draws from these lists uniformly by index, so the length and order of a list are part of
// the generated data. Adding or moving one name changes what a given seed yields, since the same
// random number then lands on another entry.
const char* const kForenames[] = {
    "Aaron",   "Abigail", "Adam",    "Aisha",    "Alan",      "Alice",     "Alison",   "Amelia", "Amir",    "Amy",
    "Andrew",  "Angela",  "Anna",    "Anthony",  "Arthur",    "Ava",       "Barbara",  "Ben",    "Bethan",  "Brian",
    "Bronwen", "Callum",  "Carl",    "Caroline", "Catherine", "Charlotte", "Chloe",    "Chris",  "Claire",  "Colin",
    "Connor",  "Daniel",  "David",   "Deborah",  "Declan",    "Dylan",     "Edward",   "Eilidh", "Eleanor", "Elizabeth",
    "Ella",    "Emily",   "Emma",    "Ethan",    "Evie",      "Fatima",    "Fiona",    "Finlay", "Frances", "Freya",
    "Gareth",  "Gemma",   "George",  "Grace",    "Graham",    "Hannah",    "Harry",    "Harvey", "Hassan",  "Heather",
    "Helen",   "Holly",   "Hugh",    "Ian",      "Imran",     "Isabel",    "Isla",     "Jack",   "Jacob",   "James",
    "Jane",    "Janet",   "Jasmine", "Jessica",  "Joan",      "John",      "Jonathan", "Joseph", "Joshua",  "Julie",
    "Karen",   "Kate",    "Keith",   "Kevin",    "Kieran",    "Laura",     "Lauren",   "Leo",    "Liam",    "Lily",
    "Louise",  "Lucy",    "Luke",    "Mark",     "Martin",    "Mary",      "Matthew",  "Megan",  "Michael", "Mohammed",
    "Molly",   "Nathan",  "Niamh",   "Nicola",   "Noah",      "Oliver",    "Olivia",   "Oscar",  "Owen",    "Patricia",
    "Paul",    "Peter",   "Philip",  "Poppy",    "Priya",     "Rachel",    "Rebecca",  "Rhys",   "Richard", "Robert",
    "Rosie",   "Ruby",    "Ryan",    "Sam",      "Samuel",    "Sarah",     "Sean",     "Sophie", "Stephen", "Steven",
    "Susan",   "Thomas",  "Tom",     "Tracy",    "Valerie",   "Victoria",  "William",  "Yasmin", "Zara",    "Zoe"};

// Two of these contain an apostrophe (O'Brien, O'Neill). Rows reach the database as bound values,
// so the apostrophe needs no escaping, and it carries through to the lower-cased e-mail address
// built in run().
const char* const kSurnames[] = {
    "Abbott",   "Ahmed",   "Ali",      "Allen",    "Anderson",   "Armstrong", "Atkinson",  "Bailey",   "Baker",
    "Barker",   "Barnes",  "Bell",     "Bennett",  "Brown",      "Burton",    "Butler",    "Campbell", "Carter",
    "Chapman",  "Clark",   "Clarke",   "Cole",     "Collins",    "Cook",      "Cooper",    "Cox",      "Davies",
    "Davis",    "Dixon",   "Edwards",  "Ellis",    "Evans",      "Fisher",    "Fletcher",  "Foster",   "Fox",
    "Gibson",   "Graham",  "Grant",    "Gray",     "Green",      "Griffiths", "Hall",      "Hamilton", "Harris",
    "Harrison", "Hart",    "Hill",     "Holmes",   "Hughes",     "Hunt",      "Hussain",   "Jackson",  "James",
    "Jenkins",  "Johnson", "Johnston", "Jones",    "Kaur",       "Kelly",     "Kennedy",   "Khan",     "King",
    "Knight",   "Lee",     "Lewis",    "Lloyd",    "MacDonald",  "Marshall",  "Martin",    "Mason",    "Matthews",
    "Miller",   "Mills",   "Mitchell", "Moore",    "Morgan",     "Morris",    "Murphy",    "Murray",   "Newman",
    "O'Brien",  "O'Neill", "Owen",     "Palmer",   "Parker",     "Patel",     "Pearson",   "Phillips", "Powell",
    "Price",    "Reid",    "Reynolds", "Richards", "Richardson", "Roberts",   "Robertson", "Robinson", "Rogers",
    "Rose",     "Ross",    "Russell",  "Saunders", "Scott",      "Shaw",      "Simpson",   "Singh",    "Smith",
    "Spencer",  "Stevens", "Stewart",  "Stone",    "Taylor",     "Thomas",    "Thompson",  "Thomson",  "Turner",
    "Walker",   "Wallace", "Ward",     "Watson",   "Webb",       "Wells",     "West",      "White",    "Wilkinson",
    "Williams", "Wilson",  "Wood",     "Wright",   "Young"};

// The 40 starts and 24 endings give 960 pairs, of which run() keeps about 40 percent, so roughly
// 384 towns. The starts also serve as county names, which is why run() has to handle more counties
// than there are starts.
const char* const kTownStarts[] = {"Ash",  "Brad",  "Bright", "Broad", "Brook", "Cald",  "Carl", "Clay",
                                   "Cold", "Dun",   "East",   "Fair",  "Glen",  "Green", "Hal",  "Har",
                                   "High", "Kings", "Lang",   "Lower", "Marl",  "Mill",  "New",  "North",
                                   "Old",  "Ox",    "Red",    "Rich",  "Shep",  "South", "Stan", "Stock",
                                   "Sut",  "Thorn", "Tol",    "Upper", "Wal",   "West",  "Whit", "Wood"};
const char* const kTownEnds[] = {"bridge", "brook", "bury",  "by",      "caster", "combe", "den",  "field",
                                 "ford",   "gate",  "ham",   "hampton", "hill",   "holme", "ley",  "mouth",
                                 "ness",   "pool",  "stead", "stow",    "thorpe", "ton",   "wick", "worth"};

const char* const kTitles[] = {"Mr", "Mrs", "Ms", "Miss", "Dr", "Prof", "Rev", "Mx"};
// The first entry is special: run() takes index 0 for eight contacts in ten and draws from the
// full list for the others, so England ends at about 83 percent (80 plus a sixth of 20). Moving
// another country to the front would move the majority with it.
const char* const kCountries[] = {"England", "Scotland", "Wales", "Northern Ireland", "Ireland", "France"};
const char* const kEthnicGroups[] = {
    "White British", "White Irish",   "White Other",     "Mixed", "Indian", "Pakistani",        "Bangladeshi",
    "Chinese",       "Black African", "Black Caribbean", "Arab",  "Other",  "Prefer not to say"};
const char* const kOrganisationKinds[] = {"College",      "Training Ltd",       "Academy",         "Borough Council",
                                          "Health Trust", "Community Centre",   "Engineering Ltd", "School",
                                          "Library",      "Housing Association"};
const char* const kStreets[] = {"High Street", "Station Road",  "Church Lane", "Mill Road",
                                "Park Avenue", "Victoria Road", "The Green",   "Queens Road",
                                "Manor Way",   "Orchard Close", "London Road", "New Street"};

// Characteristics with how often they are held (per thousand contacts).
const struct {
    // Stored as the ReferenceID of the row in Concessions, with name beside it. The position in
    // the array matters more than the code: run() pairs entry c here with the c-th key read back
    // from the table.
    const char* code;
    const char* name;
    // Each characteristic is drawn on its own, so these are independent rates and not shares of a
    // whole. They add up to 2,762, which makes about 2.8 characteristics a contact on average,
    // while some contacts get none.
    int perThousand;
} kCharacteristics[] = {{"STU", "Student", 350},
                        {"UNW", "Unwaged", 120},
                        {"SEN", "Senior Citizen", 90},
                        {"MEM", "Member", 300},
                        {"STF", "Staff", 40},
                        {"VOL", "Volunteer", 60},
                        {"VEG", "Vegetarian", 80},
                        {"VGN", "Vegan", 30},
                        {"WHL", "Wheelchair User", 15},
                        {"HRD", "Hearing Loop", 10},
                        {"DYS", "Dyslexia Support", 40},
                        {"ESL", "English Second Language", 70},
                        {"FT", "Full Time", 200},
                        {"PT", "Part Time", 250},
                        {"EVE", "Evening Classes", 150},
                        {"WKD", "Weekend Classes", 90},
                        {"NEW", "Newsletter", 400},
                        {"NOM", "No Mailings", 50},
                        {"ALU", "Alumnus", 110},
                        {"SPO", "Sponsored", 35},
                        {"GOV", "Governor", 3},
                        {"TRU", "Trustee", 2},
                        {"APP", "Apprentice", 45},
                        {"CAR", "Carer", 25},
                        {"FST", "First Aider", 20},
                        {"DBS", "Vetted", 30},
                        {"INT", "International", 40},
                        {"LOW", "Low Income", 90},
                        {"VIP", "VIP", 5},
                        {"SCH", "Scholarship", 12}};

// Role types with their hourly-style rate text. The array position is used twice in run(): to find
// the role's key in roleTypes and to copy the same rate into the contact's own role row, so the
// order of rows and keys must agree.
const struct {
    const char* name;
    // Kept as decimal text with four places and bound as a string, so the amount never passes
    // through a binary floating-point number on its way to the database.
    const char* rate;
} kRoles[] = {{"Tutor", "28.5000"},         {"Assessor", "31.0000"},
              {"Invigilator", "14.2500"},   {"Administrator", "15.7500"},
              {"Mentor", "18.0000"},        {"Lab Technician", "17.5000"},
              {"Course Leader", "35.0000"}, {"Internal Verifier", "30.0000"},
              {"Guest Speaker", "50.0000"}, {"Learning Support", "16.0000"},
              {"Receptionist", "12.5000"},  {"Careers Adviser", "22.0000"}};

// Custom attributes with their values, and how often a contact has each (per thousand);
// a multi-select attribute gives one to three of its values. About 1.5 values a contact.
const struct {
    const char* name;
    // Type 1 gives a contact exactly one value. The other type used here, 2, lets run() draw one
    // to three times from the values.
    int type;
    int perThousand;
    // Attributes with fewer than six values are padded with nullptr. run() skips the padding when
    // it stores the values, so the later draw covers only real ones: four for Newsletter, six for
    // Diet.
    std::array<const char*, 6> values;
} kAttributes[] = {
    {"Diet", 1, 400, {"Vegan", "Vegetarian", "Halal", "Kosher", "Gluten free", "No restriction"}},
    {"Interests", 2, 330, {"Golf", "Tennis", "Music", "Art", "Travel", "Reading"}},
    {"Newsletter", 1, 250, {"Weekly", "Monthly", "Quarterly", "Never", nullptr, nullptr}},
    {"Contact by", 2, 150, {"Email", "Telephone", "Post", "Text message", nullptr, nullptr}},
};

// A set's members in ascending order: a QSet's own order changes from run to run.
QList<qint32> ascending(const QSet<qint32>& set)
{
    // Qt seeds its hash differently for each process, so walking the set directly would visit the
    // same students in another order. The callers that draw attendance inside that walk would then
    // give the random outcomes to different students, and one seed would no longer mean one data
    // set.
    QList<qint32> out(set.begin(), set.end());
    std::sort(out.begin(), out.end());
    return out;
}

// The columns of the tables written in more than one place.
const QStringList kCourseColumns = {QStringLiteral("Title"), QStringLiteral("Description"), QStringLiteral("Fee"),
                                    QStringLiteral("\"Limit\""), QStringLiteral("ReferenceID")};
// Dates are whole numbers in the form yyyymmdd and times in the form hhmm, so 20250107 with 1800
// is an evening in January 2025. Rows for these lists must hold their values in exactly this
// column order, because insertRows() binds by position alone.
const QStringList kEventColumns = {QStringLiteral("CourseRef"), QStringLiteral("EventNo"), QStringLiteral("EDate"),
                                   QStringLiteral("TimeFrom"), QStringLiteral("TimeTo")};
// The three money columns receive decimal text, as the rates do.
const QStringList kEnrolmentColumns = {QStringLiteral("CourseRef"), QStringLiteral("ContactRef"),
                                       QStringLiteral("BasicFee"), QStringLiteral("Discount"),
                                       QStringLiteral("AmountPaid")};
// EventNo is filled here with the event's key (EventRef), not with the running number within the
// course that CourseEvents stores in its own column called EventNo.
const QStringList kAttendanceColumns = {QStringLiteral("CourseRef"), QStringLiteral("ContactRef"),
                                        QStringLiteral("EventNo")};
// Shared by the course folders and the document folders. Parent is the HRef of the folder above,
// and 0 marks a folder at the top.
const QStringList kFolderColumns = {QStringLiteral("Label"), QStringLiteral("Parent"), QStringLiteral("Description")};
// A link with 0 as its folder files the course at the root, as openCourses() does.
const QStringList kCourseLinkColumns = {QStringLiteral("CourseRef"), QStringLiteral("CourseHierarchyRef")};

// Writes the whole data set through one connection, drawing from one random stream. run() drives
// the stages in a fixed order, because later stages need keys stored by earlier ones and because
// each draw moves all the draws after it. To add data without disturbing what a seed already
// gives, add it after the existing stages or make it without drawing. Each insertRows() call
// commits by itself, so the fill as a whole is not one transaction.
class Generator {
public:
    // The connection is only referred to, so it must be open with the schema in place before run()
    // and must outlive the generator.
    Generator(ado::Connection& db, quint64 seed) : m_db(db), m_rng(seed) {}

    // Returns 0 to n - 1 and uses one number of the stream. n must be positive, since it is the
    // divisor. The C++ standard fixes the output of mt19937_64 but not the algorithms of its
    // distributions, so a plain remainder gives the same values with any standard library.
    int pick(int n) { return int(m_rng() % quint64(n)); }
    // Compares a draw from 0 to 999 with the rate: 400 succeeds for 0 to 399, which is 40 percent,
    // 0 never succeeds and 1000 always does. A draw is used up whatever the outcome.
    bool chance(int perThousand) { return pick(1000) < perThousand; }
    // The array is taken by reference so that its length is deduced at compile time. The result
    // refers to the element in the array and is not a copy.
    template <class T, size_t N>
    const T& any(const T (&list)[N])
    {
        return list[pick(int(N))];
    }

    // Inserts rows of columns into table, many rows a statement, all in one transaction.
    void insertRows(const QString& table, const QStringList& columns, const QList<QVariantList>& rows)
    {
        // Without rows the loop below would have nothing to send. Returning here also lets callers
        // pass whatever is left over, such as the last batch of candidates, without testing it
        // first.
        if (rows.isEmpty())
            return;
        // Binding grows faster than linearly with the values of one statement: a few
        // hundred values each is quickest.
        const int perStatement = qMax(1, 300 / int(columns.size()));
        // The table and column names become part of the SQL text, so they must come from the code
        // itself. Only the row values travel as parameters. A column name that is also an SQL
        // keyword has to bring its own quotes, as Limit does in kCourseColumns.
        const QString head = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (")
                             + columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES ");
        // One bracketed group of placeholders, reused for each row: three columns give (?, ?, ?).
        QString one = QStringLiteral("(");
        for (qsizetype c = 0; c < columns.size(); ++c)
            one += c ? QStringLiteral(", ?") : QStringLiteral("?");
        one += QLatin1Char(')');
        // Covers all the statements of this call. commit() is reached only when each of them has
        // run, because an exception from execute() leaves the function before it.
        ado::Transaction tx(m_db);
        for (qsizetype start = 0; start < rows.size(); start += perStatement) {
            // The last statement takes the remainder. With five columns a statement holds 300 / 5
            // = 60 rows, so 130 rows go out as 60, 60 and 10.
            const qsizetype n = qMin<qsizetype>(perStatement, rows.size() - start);
            QString sql = head;
            QVariantList params;
            params.reserve(n * columns.size());
            for (qsizetype i = 0; i < n; ++i) {
                if (i)
                    sql += QStringLiteral(", ");
                sql += one;
                // Appends the row's values one after another to a flat list, in step with the
                // placeholders just added. Each row must therefore hold exactly as many values as
                // there are columns, since one missing value would shift all those behind it.
                params += rows[start + i];
            }
            m_db.execute(sql, params);
        }
        tx.commit();
    }

    // The whole numbers of one column of a query, in its order.
    QList<qint32> numbers(const QString& sql, const QString& column, const QVariantList& params = {})
    {
        // The order of the result is the order of the query, and callers rely on it to pair keys
        // with positions. A query passed here should therefore have an ORDER BY, as those in this
        // class do.
        QList<qint32> out;
        auto rs = m_db.openRecordset(sql, params);
        for (; !rs->eof(); rs->moveNext())
            out.append(rs->integer(column));
        return out;
    }

    // Every key of table in order; the placeholder row (key 1) only withPlaceholder.
    QList<qint32> keys(const QString& table, const QString& keyColumn, bool withPlaceholder = false)
    {
        // Callers match the result by position with the rows they have just inserted: the first
        // key belongs to the first row. This holds while keys rise in insertion order and the
        // table holds nothing else that the query returns. That is what withPlaceholder decides:
        // false drops key 1, true keeps it as an ordinary row.
        return numbers(
            QStringLiteral("SELECT ") + keyColumn + QStringLiteral(" FROM ") + table
                + (withPlaceholder ? QString() : QStringLiteral(" WHERE ") + keyColumn + QStringLiteral(" > 1"))
                + QStringLiteral(" ORDER BY ") + keyColumn,
            keyColumn);
    }

    // The folders of hierarchy (CoursesHierarchy, ReportHierarchy) that where chooses, in order.
    QList<qint32> folderKeys(const QString& hierarchy, const char* where, const QVariantList& params = {})
    {
        // The where text is pasted into the statement, so only fixed text such as "Parent = ?"
        // belongs there, with the changing value passed in params. After a level of folders is
        // inserted, this is how their keys are found again for the level below.
        return numbers(QStringLiteral("SELECT HRef FROM ") + hierarchy + QStringLiteral(" WHERE ")
                           + QLatin1String(where) + QStringLiteral(" ORDER BY HRef"),
                       QStringLiteral("HRef"), params);
    }

    // A lookup list of names with references, then its keys (the placeholder row left out).
    template <size_t N>
    QList<qint32> lookup(const QString& table, const QString& keyColumn, const QString& nameColumn,
                         const char* const (&names)[N])
    {
        // Turns the C array into a string list and hands over to the overload below, which does
        // the insert and the read-back.
        QStringList list;
        for (const char* name : names)
            list.append(QLatin1String(name));
        return lookup(table, keyColumn, nameColumn, list);
    }
    QList<qint32> lookup(const QString& table, const QString& keyColumn, const QString& nameColumn,
                         const QStringList& names)
    {
        // The table must have a ReferenceID column beside the name column, because both are
        // written. The returned list runs parallel to names: run() depends on this when it uses
        // one index for both a town's name and its City key.
        QList<QVariantList> rows;
        for (qsizetype i = 0; i < names.size(); ++i)
            rows.append({names[i], QString()});
        insertRows(table, {nameColumn, QStringLiteral("ReferenceID")}, rows);
        return keys(table, keyColumn);
    }

    QString postcode()
    {
        // Twenty letters, matching the pick(20) calls below, so the terminating zero of the array
        // is never chosen. A change to the letters needs the same change in those calls. A result
        // looks like "LS12 4AB", with the first number between 1 and 29.
        static const char letters[] = "ABCDEFGHJKLMNPRSTUWY";
        return QStringLiteral("%1%2%3 %4%5%6")
            .arg(QChar(letters[pick(20)]))
            .arg(QChar(letters[pick(20)]))
            .arg(1 + pick(29))
            .arg(pick(10))
            .arg(QChar(letters[pick(20)]))
            .arg(QChar(letters[pick(20)]));
    }

    // The order of the stages is a dependency chain: lookup lists and organisations first, since
    // contacts store their keys, then contacts, then what hangs on contacts, then courses, which
    // enrol those contacts and employ those with roles. Moving a stage that draws random numbers
    // changes all the data made after it.
    void run(int contactCount)
    {
        QStringList towns;
        // Guards against two pairs that spell the same word, so that each name gets one City row
        // and the list of names stays parallel to the list of keys.
        QSet<QString> seen;
        for (const char* start : kTownStarts)
            for (const char* end : kTownEnds)
                if (chance(400)) {
                    const QString t = QLatin1String(start) + QLatin1String(end);
                    if (!seen.contains(t)) {
                        seen.insert(t);
                        towns.append(t);
                    }
                }
        const QList<qint32> cities = lookup(QStringLiteral("City"), QStringLiteral("City_ID"), QStringLiteral("City"),
                                            towns);
        // There are 48 counties but only 40 starts, so the index wraps. Entry 0 is "Ashshire" and
        // entry 40 becomes "Ashshire North", which keeps the names distinct.
        QStringList countyNames;
        for (int i = 0; i < 48; ++i)
            countyNames.append(QLatin1String(kTownStarts[i % std::size(kTownStarts)]) + QStringLiteral("shire")
                               + (i >= int(std::size(kTownStarts)) ? QStringLiteral(" North") : QString()));
        const QList<qint32> counties = lookup(QStringLiteral("County"), QStringLiteral("County_ID"),
                                              QStringLiteral("County"), countyNames);
        const QList<qint32> countries = lookup(QStringLiteral("Country"), QStringLiteral("Country_ID"),
                                               QStringLiteral("Country"), kCountries);
        const QList<qint32> titles = lookup(QStringLiteral("Designation"), QStringLiteral("Designation_ID"),
                                            QStringLiteral("Title"), kTitles);
        const QList<qint32> ethnic = lookup(QStringLiteral("EthnicGroup"), QStringLiteral("Ethnic_ID"),
                                            QStringLiteral("Type"), kEthnicGroups);

        // Organisations: one or two of each kind in many towns.
        QList<QVariantList> rows;
        // One organisation for each 50 contacts, but at least 20: 100,000 contacts give 2,000,
        // while 500 contacts would give 10 and are raised to 20.
        for (int i = 0; i < qMax(20, contactCount / 50); ++i) {
            // Drawn once and used for both the name and the City key below, so an organisation
            // called after a town also has its address there.
            const qsizetype town = pick(int(towns.size()));
            rows.append({towns[town] + QLatin1Char(' ') + QLatin1String(any(kOrganisationKinds)),
                         QStringLiteral("ORG%1").arg(i + 1, 5, 10, QLatin1Char('0')),
                         QStringLiteral("%1 %2").arg(1 + pick(200)).arg(QLatin1String(any(kStreets))), cities[town],
                         postcode()});
        }
        insertRows(QStringLiteral("Organisations"),
                   {QStringLiteral("OrganName"), QStringLiteral("ReferenceID"), QStringLiteral("Addr1"),
                    QStringLiteral("City"), QStringLiteral("Postcode")},
                   rows);
        // Key 1 is left out here because the contacts below use it to mean that they have no
        // organisation.
        const QList<qint32> organisations = keys(QStringLiteral("Organisations"), QStringLiteral("OrganRef"));

        rows.clear();
        for (const auto& c : kCharacteristics)
            rows.append({QLatin1String(c.name), QLatin1String(c.code), QStringLiteral("0"), QStringLiteral("0")});
        insertRows(QStringLiteral("Concessions"),
                   {QStringLiteral("Name"), QStringLiteral("ReferenceID"), QStringLiteral("Percentage"),
                    QStringLiteral("HardDiscount")},
                   rows);
        // Read with key 1 included, because entry c of this list must be the key of
        // kCharacteristics[c]. If the table returned one row more at the front, each rate would be
        // applied to the neighbouring characteristic.
        const QList<qint32> characteristics = keys(QStringLiteral("Concessions"), QStringLiteral("ConcessionRef"),
                                                   true);

        rows.clear();
        for (const auto& r : kRoles)
            rows.append({QLatin1String(r.name), QString(), QLatin1String(r.rate), 1, QString()});
        insertRows(QStringLiteral("RoleTypes"),
                   {QStringLiteral("Name"), QStringLiteral("Description"), QStringLiteral("ChargeRate"),
                    QStringLiteral("Status"), QStringLiteral("ReferenceID")},
                   rows);
        // Parallel to kRoles in the same way. The role rows below take the key from here and the
        // rate from kRoles with a single index.
        const QList<qint32> roleTypes = keys(QStringLiteral("RoleTypes"), QStringLiteral("RoleTypeRef"), true);

        // Contacts. A few have no forename (they stay out of the manager's list), most of
        // the students have a reference, a third work for an organisation.
        const QStringList columns = {
            QStringLiteral("Cust_Designation"), QStringLiteral("Cust_Forename"), QStringLiteral("Cust_Surname"),
            QStringLiteral("Cust_Addr1"),       QStringLiteral("Cust_Addr2"),    QStringLiteral("Cust_DOB"),
            QStringLiteral("Cust_County"),      QStringLiteral("Cust_Postcode"), QStringLiteral("Cust_City"),
            QStringLiteral("Cust_Country"),     QStringLiteral("Cust_TelDay"),   QStringLiteral("Cust_Email"),
            QStringLiteral("Cust_Ethnicgroup"), QStringLiteral("Cust_Sex"),      QStringLiteral("OrganRef"),
            QStringLiteral("JobTitle"),         QStringLiteral("ReferenceID")};
        // Contacts are built and written in portions, so the rows waiting in memory stay at 20,000
        // however many contacts are asked for.
        constexpr int kChunk = 20000;
        // The inner loop advances done, so the outer loop has no step of its own. For 50,000
        // contacts it runs with n as 20,000, 20,000 and 10,000.
        for (int done = 0; done < contactCount;) {
            rows.clear();
            const int n = qMin(kChunk, contactCount - done);
            for (int i = 0; i < n; ++i, ++done) {
                const QString forename = chance(5) ? QString() : QLatin1String(any(kForenames));
                const QString surname = QLatin1String(any(kSurnames));
                // About a third get a real organisation. The value 1 stands for none, and the job
                // title below is filled only when the key is above 1.
                const qint32 organ = chance(330) ? organisations[pick(int(organisations.size()))] : 1;
                const qsizetype town = pick(int(cities.size()));
                // The values follow the order of columns, and a braced list is evaluated from left
                // to right, so the draws come in a fixed order. A birth date is 0 when unknown,
                // else yyyymmdd: 1965, 3 and 14 give 19650314. Days stop at 28 so that the date
                // exists in each month. The reference counts with done, which runs on across
                // portions: the first contact of the second portion can get S020001.
                rows.append({titles[pick(int(titles.size()))], forename, surname,
                             QStringLiteral("%1 %2").arg(1 + pick(300)).arg(QLatin1String(any(kStreets))),
                             chance(200) ? QStringLiteral("Flat %1").arg(1 + pick(40)) : QString(),
                             chance(700) ? (1940 + pick(65)) * 10000 + (1 + pick(12)) * 100 + 1 + pick(28) : 0,
                             counties[pick(int(counties.size()))], postcode(), cities[town],
                             countries[pick(10) < 8 ? 0 : pick(int(countries.size()))],
                             QStringLiteral("01%1 %2").arg(100 + pick(900)).arg(100000 + pick(900000)),
                             forename.isEmpty() ? QString()
                                                : forename.toLower() + QLatin1Char('.') + surname.toLower()
                                                      + QStringLiteral("@example.org"),
                             ethnic[pick(int(ethnic.size()))], pick(3), organ,
                             organ > 1 ? QStringLiteral("Officer") : QString(),
                             chance(600) ? QStringLiteral("S%1").arg(done + 1, 6, 10, QLatin1Char('0')) : QString()});
            }
            insertRows(QStringLiteral("Contacts"), columns, rows);
        }
        const QList<qint32> contacts = keys(QStringLiteral("Contacts"), QStringLiteral("ContactRef"));

        // A few characteristics each, some far more common than others; roles for staff.
        QList<QVariantList> held, roles;
        for (qint32 contact : contacts) {
            // Each characteristic is tested once for a contact, so a pair of contact and
            // characteristic cannot occur twice. The draw is made for all thirty, whether or not
            // the contact ends up with any.
            for (int c = 0; c < int(std::size(kCharacteristics)); ++c) {
                if (chance(kCharacteristics[c].perThousand))
                    held.append({contact, characteristics[c]});
            }
            // Eight contacts in a hundred get one or two roles. These rows have a second use:
            // courses() receives them as the pool of people who can be booked as staff.
            if (chance(80)) {
                const int count = 1 + pick(2);
                for (int r = 0; r < count; ++r) {
                    const int role = pick(int(roleTypes.size()));
                    // Adding multiples of 10000 to a yyyymmdd number moves the year only, so the
                    // start dates run from 20150101 to 20230101. An end date of 0 means that the
                    // role is still held.
                    roles.append({contact, roleTypes[role], QLatin1String(kRoles[role].rate),
                                  20150101 + pick(9) * 10000, chance(300) ? 20250731 : 0});
                }
            }
        }
        insertRows(QStringLiteral("ContactConcession"), {QStringLiteral("ContactRef"), QStringLiteral("ConcessionRef")},
                   held);

        // Custom attributes and the values ticked on contacts.
        QList<QVariantList> applied;
        for (const auto& a : kAttributes) {
            // Inserted one at a time with RETURNING, since the new key is needed at once for the
            // values and for the rows on contacts.
            const qint32 attribute = m_db.insertReturning(QStringLiteral("INSERT INTO CustomAttributes (AttributeName, "
                                                                         "AttributeType, AppliesTo) VALUES (?, ?, 1) "
                                                                         "RETURNING AttributeRef"),
                                                          {QLatin1String(a.name), a.type})
                                         .toInt();
            QList<qint32> values;
            for (const char* v : a.values) {
                if (v)
                    values.append(m_db.insertReturning(QStringLiteral("INSERT INTO CustomAttributeValues "
                                                                      "(AttributeValue, AttributeRef) VALUES (?, ?) "
                                                                      "RETURNING AttributeValueRef"),
                                                       {QLatin1String(v), attribute})
                                      .toInt());
            }
            for (qint32 contact : contacts) {
                if (!chance(a.perThousand))
                    continue;
                // The number of draws and not of values: a repeated value is dropped below and not
                // drawn again. Three draws of Golf, Golf and Art leave two rows. A list is used
                // instead of a set because it keeps the order of the draws, which is the same in
                // each run.
                const int n = a.type == 1 ? 1 : 1 + pick(3);
                QList<qint32> chosen;
                for (int k = 0; k < n; ++k) {
                    const qint32 v = values[pick(int(values.size()))];
                    if (!chosen.contains(v))
                        chosen.append(v);
                }
                for (qint32 v : chosen)
                    applied.append({attribute, v, contact, 1});
            }
        }
        insertRows(QStringLiteral("AppliedAttributes"),
                   {QStringLiteral("AttributeRef"), QStringLiteral("AttributeValueRef"), QStringLiteral("AppliesToRef"),
                    QStringLiteral("RefSection")},
                   applied);
        insertRows(QStringLiteral("ContactRoles"),
                   {QStringLiteral("ContactRef"), QStringLiteral("RoleTypeRef"), QStringLiteral("ChargeRate"),
                    QStringLiteral("StartDate"), QStringLiteral("EndDate")},
                   roles);
        std::printf("%lld contacts, %lld characteristics held, %lld roles, %lld attribute values applied, %lld "
                    "organisations, %lld towns\n",
                    qint64(contacts.size()), qint64(held.size()), qint64(roles.size()), qint64(applied.size()),
                    qint64(organisations.size()), qint64(cities.size()));
        // The rows in roles are still needed here although they have been written, because
        // courses() reads the contact and the role type from their first two values.
        courses(contacts, organisations, roles);
        documents();
    }

    // The document library: 5,000 documents in 500 folders three deep (20 at the top, four
    // under each, five under each of those); most filed in one folder, every tenth in a
    // second one too, every twenty-fifth at the root alone; files of several types and some
    // web addresses. Made last and without the random source, so the rest is as before.
    void documents()
    {
        // Content follows from the document number alone. This is what allows the library to be
        // changed without altering a contact, course or assessment made by the same seed.
        constexpr int kDocuments = 5000;
        static const char* const kTypes[] = {".pdf", ".odt", ".doc", ".xlsx", ".htm", ".txt", ".url", ""};
        QList<QVariantList> rows;
        for (int i = 0; i < 20; ++i)
            rows.append({QStringLiteral("Library %1").arg(i + 1, 2, 10, QLatin1Char('0')), 0,
                         QStringLiteral("Documents of area %1").arg(i + 1)});
        insertRows(QStringLiteral("ReportHierarchy"), kFolderColumns, rows);
        // Finds the top folders by their parent, so it returns all folders of the table that have
        // Parent 0.
        QList<qint32> level = folderKeys(QStringLiteral("ReportHierarchy"), "Parent = 0");
        QList<qint32> all = level;
        // Each pass puts width folders under each folder of the level above: 20 become 80, then 80
        // become 400. With the top level, all holds 500 keys at the end.
        for (int width : {4, 5}) {
            rows.clear();
            for (qint32 parent : level)
                for (int j = 0; j < width; ++j)
                    rows.append({QStringLiteral("Section %1").arg(j + 1), parent, QString()});
            insertRows(QStringLiteral("ReportHierarchy"), kFolderColumns, rows);
            QList<qint32> next;
            // The children are read back parent by parent, so the order of the next level follows
            // the order of its parents.
            for (qint32 parent : level)
                next += folderKeys(QStringLiteral("ReportHierarchy"), "Parent = ?", {parent});
            all += next;
            level = next;
        }
        rows.clear();
        for (int i = 0; i < kDocuments; ++i) {
            const QString type = QLatin1String(kTypes[i % std::size(kTypes)]);
            // Every twentieth document is a web address, starting with number 7, which makes 250
            // of the 5,000. The others get a path whose extension comes from the cycle of eight
            // types: i = 9 gives "/srv/library/9/document 9.odt". The last type is blank, so those
            // paths have no extension.
            const QString file = i % 20 == 7
                                     ? QStringLiteral("https://intranet.example.org/doc/%1").arg(i)
                                     : QStringLiteral("/srv/library/%1/document %2%3").arg(i % 97).arg(i).arg(type);
            rows.append({QStringLiteral("Document %1").arg(i + 1, 5, 10, QLatin1Char('0')), file, QString()});
        }
        insertRows(QStringLiteral("Reports"),
                   {QStringLiteral("ReportName"), QStringLiteral("Filename"), QStringLiteral("SQLstring")}, rows);
        const QList<qint32> docs = numbers(
            QStringLiteral("SELECT ReportRef FROM Reports WHERE ReportName <> '' ORDER BY ReportRef"),
            QStringLiteral("ReportRef"));
        rows.clear();
        for (qsizetype i = 0; i < docs.size(); ++i) {
            // These 200 documents are linked to folder 0 and to nothing else. No document with a
            // second folder is lost by the continue, since multiples of 25 end in 0 or 5 and the
            // test below needs a 1.
            if (i % 25 == 0) {
                rows.append({docs[i], 0});
                continue;
            }
            const qint32 home = all[i % all.size()];
            rows.append({docs[i], home});
            // The second folder comes from another step through the same list: document 11 has its
            // home at position 11 and its second link at 7 * 11 + 3 = 80. The comparison with home
            // prevents linking a document twice to one folder. With 500 folders the two never
            // meet, because 6 * i + 3 is odd, but another folder count could bring them together.
            if (i % 10 == 1)
                rows.append({docs[i], all[(i * 7 + 3) % all.size()] == home ? all[(i + 1) % all.size()]
                                                                            : all[(i * 7 + 3) % all.size()]});
        }
        insertRows(QStringLiteral("ReportRelationships"),
                   {QStringLiteral("ReportRef"), QStringLiteral("ReportHierarchyRef")}, rows);
        std::printf("%lld documents in %lld folders, %lld document links\n", qint64(docs.size()), qint64(all.size()),
                    qint64(rows.size()));
    }

    // 10,000 courses; 50,000 events over them (the first course has 200) on weekdays of
    // 2024 to 2026 in four two-hour slots; each event books a venue, most a facility and
    // a member of staff in a role they hold, never two bookings of one resource at once;
    // about 15 students a course, each attending most of its events.
    void courses(const QList<qint32>& contacts, const QList<qint32>& organisations, const QList<QVariantList>& roles)
    {
        // kLargest is one course's share of kEvents and not an addition to it. The number of
        // weekdays listed below must stay above kLargest, because the start of a run is drawn from
        // what is left over.
        constexpr int kCourses = 10000, kEvents = 50000, kLargest = 200, kVenues = 300, kFacilities = 200;
        QList<QVariantList> rows;
        for (int i = 0; i < kVenues; ++i)
            rows.append({QStringLiteral("%1 Room %2").arg(QLatin1String(any(kStreets))).arg(i + 1), QString(),
                         QStringLiteral("%1.0000").arg(10 + pick(60)), organisations[pick(int(organisations.size()))],
                         QStringLiteral("V%1").arg(i + 1, 4, 10, QLatin1Char('0'))});
        insertRows(QStringLiteral("Venues"),
                   {QStringLiteral("Description"), QStringLiteral("Notes"), QStringLiteral("ChargeRate"),
                    QStringLiteral("OrganRef"), QStringLiteral("ReferenceID")},
                   rows);
        const QList<qint32> venues = keys(QStringLiteral("Venues"), QStringLiteral("VenueRef"));
        rows.clear();
        static const char* const kKit[] = {"Projector", "Laptop Trolley", "Welding Bay",     "Minibus",    "Kiln",
                                           "Lathe",     "Sound System",   "First Aid Dummy", "Whiteboard", "Camera"};
        for (int i = 0; i < kFacilities; ++i)
            rows.append({QStringLiteral("%1 %2").arg(QLatin1String(any(kKit))).arg(i + 1), QString(),
                         QStringLiteral("%1.0000").arg(5 + pick(40)), 1, QString()});
        insertRows(QStringLiteral("Facilities"),
                   {QStringLiteral("Name"), QStringLiteral("Description"), QStringLiteral("ChargeRate"),
                    QStringLiteral("OrganRef"), QStringLiteral("ReferenceID")},
                   rows);
        const QList<qint32> facilities = keys(QStringLiteral("Facilities"), QStringLiteral("FacilityRef"));

        static const char* const kSubjects[] = {
            "Welding",  "Bookkeeping", "First Aid",   "Spanish",   "Pottery", "Plumbing",   "Excel", "Food Hygiene",
            "Forklift", "Photography", "Counselling", "Carpentry", "Payroll", "Web Design", "Yoga"};
        static const char* const kLevels[] = {"Introduction to", "Intermediate", "Advanced",
                                              "Refresher:",      "Level 2",      "Level 3"};
        rows.clear();
        for (int i = 0; i < kCourses; ++i)
            rows.append(
                {QStringLiteral("%1 %2 %3").arg(QLatin1String(any(kLevels)), QLatin1String(any(kSubjects))).arg(i + 1),
                 QString(), QStringLiteral("%1.5000").arg(50 + pick(900)), 10 + pick(20),
                 QStringLiteral("C%1").arg(i + 1, 5, 10, QLatin1Char('0'))});
        insertRows(QStringLiteral("Courses"), kCourseColumns, rows);
        // Position i is catalogue course i, and the first position is the course that receives the
        // 200 events. The list is taken before openCourses() adds its series, so folders() files
        // only the catalogue.
        const QList<qint32> courseKeys = keys(QStringLiteral("Courses"), QStringLiteral("CourseRef"), true);

        // Weekdays of 2024 to 2026.
        QList<qint32> days;
        // Qt numbers Monday as 1 and Sunday as 7, so the test keeps Monday to Friday. The result
        // is 784 dates in the yyyymmdd form, already in order.
        for (QDate d(2024, 1, 1); d <= QDate(2026, 12, 31); d = d.addDays(1))
            if (d.dayOfWeek() <= 5)
                days.append(d.year() * 10000 + d.month() * 100 + d.day());
        // The slots are two hours long and do not overlap, so the bookings below can compare start
        // times alone. A slot of another length, or one that begins inside another, would need a
        // different clash test.
        static const qint32 kSlots[] = {900, 1100, 1400, 1600};

        // Events, a course's run on consecutive weekdays from a random start.
        rows.clear();
        // Shares out the events exactly. The other 9,999 courses divide 49,800: four each, with
        // 9,804 left over, so courses 1 to 9,804 get five and the last 195 get four. With the 200
        // of the first course this makes 50,000.
        const int rest = (kEvents - kLargest) / (kCourses - 1), extra = (kEvents - kLargest) % (kCourses - 1);
        for (int c = 0; c < kCourses; ++c) {
            const int n = c == 0 ? kLargest : rest + (c - 1 < extra ? 1 : 0);
            // The highest start leaves room for all n events. For the course with 200 it lies
            // between 0 and 583, so days[start + e] stays inside the 784 entries.
            const int start = pick(int(days.size()) - n);
            // One slot for the whole course, so its events fall at the same time on each of its
            // days. Adding 200 to an hhmm number gives the end two hours later: 1400 becomes 1600.
            const qint32 slot = kSlots[pick(4)];
            for (int e = 0; e < n; ++e)
                rows.append({courseKeys[c], e + 1, days[start + e], slot, slot + 200});
        }
        insertRows(QStringLiteral("CourseEvents"), kEventColumns, rows);

        // Staff: contacts with a role, in that role.
        QList<QPair<qint32, qint32>> staff;
        // The first two values of a role row are the contact and the role type. A contact with two
        // role rows appears twice here and is drawn more often.
        for (const QVariantList& r : roles)
            staff.append({r[0].toInt(), r[1].toInt()});

        QSet<QString> taken;
        // Reserves a resource for one date and start time and reports whether it was free. The
        // letter in front keeps the kinds apart, as in "V12/20250107/900" and "F12/20250107/900".
        // Staff are claimed by contact without the role, so someone with two roles cannot be
        // booked twice for the same time.
        auto claim = [&](char kind, qint32 key, qint32 date, qint32 slot) {
            const QString k = QStringLiteral("%1%2/%3/%4").arg(QLatin1Char(kind)).arg(key).arg(date).arg(slot);
            if (taken.contains(k))
                return false;
            taken.insert(k);
            return true;
        };
        QList<QVariantList> venueRows, facilityRows, staffRows;
        QHash<qint32, QList<qint32>> eventsOf;
        {
            // The events are read back because the bookings and the attendance need their
            // generated keys. The ORDER BY matters, since the draws for each event are made while
            // reading, and another order would give them to other events.
            auto rs = m_db.openRecordset(QStringLiteral("SELECT EventRef, CourseRef, EDate, TimeFrom, TimeTo FROM "
                                                        "CourseEvents ORDER BY EventRef"));
            for (; !rs->eof(); rs->moveNext()) {
                const qint32 ev = rs->integer(QStringLiteral("EventRef")),
                             course = rs->integer(QStringLiteral("CourseRef"));
                const qint32 date = rs->integer(QStringLiteral("EDate")),
                             from = rs->integer(QStringLiteral("TimeFrom")), to = rs->integer(QStringLiteral("TimeTo"));
                eventsOf[course].append(ev);
                // Tries up to twenty venues and then leaves the event without one, so the loop
                // ends even when a slot is crowded. On average about 16 events share a date and
                // slot among 300 venues, so a free one usually turns up early.
                for (int tries = 0; tries < 20; ++tries) {
                    const qint32 v = venues[pick(int(venues.size()))];
                    if (claim('V', v, date, from)) {
                        venueRows.append({course, ev, v, date, from, to});
                        break;
                    }
                }
                if (chance(600))
                    for (int tries = 0; tries < 20; ++tries) {
                        const qint32 f = facilities[pick(int(facilities.size()))];
                        if (claim('F', f, date, from)) {
                            facilityRows.append({course, ev, f, date, from, to});
                            break;
                        }
                    }
                // The empty check comes first because pick() cannot take 0. With few contacts
                // there may be nobody who holds a role, and the events then simply have no staff.
                if (!staff.isEmpty() && chance(800))
                    for (int tries = 0; tries < 20; ++tries) {
                        const auto& s = staff[pick(int(staff.size()))];
                        if (claim('S', s.first, date, from)) {
                            staffRows.append({course, ev, s.first, s.second, date, from, to});
                            break;
                        }
                    }
            }
        }
        // A pattern for three tables: the X in third place is replaced by the name of the resource
        // column before each insert. EventNo receives the event's key here, as it does in the
        // attendance rows.
        const QStringList booking = {QStringLiteral("CourseRef"), QStringLiteral("EventNo"),  QStringLiteral("X"),
                                     QStringLiteral("EDate"),     QStringLiteral("TimeFrom"), QStringLiteral("TimeTo")};
        QStringList columns = booking;
        columns[2] = QStringLiteral("VenueRef");
        insertRows(QStringLiteral("VenuesEmployed"), columns, venueRows);
        columns[2] = QStringLiteral("FacilityRef");
        insertRows(QStringLiteral("FacilitiesEmployed"), columns, facilityRows);
        columns[2] = QStringLiteral("ContactRef");
        // Puts the role directly behind the contact and moves the date and times along, which
        // matches the order in staffRows. The venue and facility inserts must be done before this,
        // since it changes the shared list for good.
        columns.insert(3, QStringLiteral("RoleTypeRef"));
        insertRows(QStringLiteral("StaffEmployed"), columns, staffRows);

        // About 15 students a course; each attends most of the course's events.
        QList<QVariantList> enrolled, attended;
        for (qint32 course : courseKeys) {
            const int n = 12 + pick(7);
            QSet<qint32> chosen;
            // The set ignores a contact drawn twice, so the loop counts distinct students and may
            // draw more than n times. This gives 12 to 18 students, each enrolled once in the
            // course.
            while (chosen.size() < n)
                chosen.insert(contacts[pick(int(contacts.size()))]);
            for (qint32 student : ascending(chosen)) {
                enrolled.append(
                    {course, student, QStringLiteral("100.0000"), QStringLiteral("0"), QStringLiteral("100.0000")});
                // Looks the events up with value(), which gives an empty list for a course without
                // events and does not add an entry to the hash as the index operator would. The
                // draw for each event is separate, so a student attends about four events in five.
                for (qint32 ev : eventsOf.value(course))
                    if (chance(800))
                        attended.append({course, student, ev});
            }
        }
        insertRows(QStringLiteral("StudentsEnrolled"), kEnrolmentColumns, enrolled);
        insertRows(QStringLiteral("AttendanceRecord"), kAttendanceColumns, attended);
        const int links = folders(courseKeys);
        std::printf("%d courses in %d folder links, %d events, %lld venue, %lld facility and %lld staff bookings, "
                    "%lld enrolments, %lld attendance rows\n",
                    kCourses, links, kEvents, qint64(venueRows.size()), qint64(facilityRows.size()),
                    qint64(staffRows.size()), qint64(enrolled.size()), qint64(attended.size()));
        // The order of these three calls matters. openCourses() adds enrolments that assessments()
        // reads back from the table, and reportData() then works on all courses and all enrolments
        // at once.
        openCourses(contacts);
        assessments();
        reportData();
    }

    // Three open lecture series with thousands of students each, filed at the root, on 25
    // weekly evenings of 2025 that book nothing; each student attends most of them. With the
    // rest, enrolment and attendance pass a million rows. Made last, so the rest is as before.
    void openCourses(const QList<qint32>& contacts)
    {
        // Paired by position with the keys read into open below, so the first series has the 6,000
        // students. The query there must return the series in the order they were inserted.
        static const int kStudents[] = {6000, 5000, 4000};
        constexpr int kWeeks = 25;
        // A LIKE pattern that finds the three series again by title. The catalogue titles begin
        // with a level such as "Advanced", so none of them matches.
        const QString kSeries = QStringLiteral("Open Lecture Series %");
        QList<QVariantList> rows;
        for (int i = 0; i < 3; ++i)
            rows.append({QStringLiteral("Open Lecture Series %1").arg(i + 1), QString(), QStringLiteral("40.0000"), 0,
                         QStringLiteral("L%1").arg(i + 1)});
        insertRows(QStringLiteral("Courses"), kCourseColumns, rows);
        const QList<qint32> open = numbers(
            QStringLiteral("SELECT CourseRef FROM Courses WHERE Title LIKE ? ORDER BY CourseRef"),
            QStringLiteral("CourseRef"), {kSeries});
        rows.clear();
        QList<QVariantList> links;
        for (qint32 course : open) {
            links.append({course, 0});
            for (int w = 0; w < kWeeks; ++w) {
                // Steps of seven days keep the weekday: the first evening is 7 January 2025 and
                // the twenty-fifth is 24 June, six days before the final assessment that
                // assessments() adds for the first series.
                const QDate d = QDate(2025, 1, 7).addDays(7 * w);
                rows.append({course, w + 1, d.year() * 10000 + d.month() * 100 + d.day(), 1800, 2000});
            }
        }
        insertRows(QStringLiteral("CourseEvents"), kEventColumns, rows);
        insertRows(QStringLiteral("CoursesRelationships"), kCourseLinkColumns, links);
        QHash<qint32, QList<qint32>> eventsOf;
        {
            // Reads only the events of these courses through the title, since the table also holds
            // the 50,000 of the catalogue.
            auto rs = m_db.openRecordset(QStringLiteral("SELECT CourseEvents.EventRef, CourseEvents.CourseRef FROM "
                                                        "CourseEvents INNER JOIN Courses ON CourseEvents.CourseRef = "
                                                        "Courses.CourseRef WHERE Courses.Title LIKE ? "
                                                        "ORDER BY CourseEvents.EventRef"),
                                         {kSeries});
            for (; !rs->eof(); rs->moveNext())
                eventsOf[rs->integer(QStringLiteral("CourseRef"))].append(rs->integer(QStringLiteral("EventRef")));
        }
        // Paid in full, in part, not at all or in credit, as a class's accounts stand.
        static const char* const kPaid[] = {"40.0000", "20.0000", "0", "50.0000"};
        QList<QVariantList> enrolled, attended;
        for (qsizetype i = 0; i < open.size(); ++i) {
            QSet<qint32> chosen;
            // Capped at the number of contacts there are, because the set can never grow beyond
            // that and the loop would not end. A database with 1,000 contacts therefore enrols all
            // of them in each series.
            while (chosen.size() < qMin(kStudents[i], int(contacts.size())))
                chosen.insert(contacts[pick(int(contacts.size()))]);
            for (qint32 student : ascending(chosen)) {
                enrolled.append(
                    {open[i], student, QStringLiteral("40.0000"), QStringLiteral("0"), QLatin1String(kPaid[pick(4)])});
                for (qint32 ev : eventsOf.value(open[i]))
                    if (chance(800))
                        attended.append({open[i], student, ev});
            }
        }
        insertRows(QStringLiteral("StudentsEnrolled"), kEnrolmentColumns, enrolled);
        insertRows(QStringLiteral("AttendanceRecord"), kAttendanceColumns, attended);
        std::printf("%lld open courses with %lld enrolments and %lld attendance rows\n", qint64(open.size()),
                    qint64(enrolled.size()), qint64(attended.size()));
    }

    // Assessments: 2,000 over a dozen subjects and five types, each leading to an award, with
    // four grade bands; every course of the catalogue takes seven of them and its students are
    // their candidates, which passes a million StudentExams rows. The first open lecture series
    // ends with one assessment of its thousands of students. Made last, so the rest is as before.
    void assessments()
    {
        // With about 15 students in each of 10,000 courses, seven assessments a course come to
        // roughly 1,050,000 candidates. The open series adds up to 6,000 more.
        constexpr int kExams = 2000, kPerCourse = 7;
        static const char* const kExamSubjects[] = {"Theory",   "Practical Skills", "Safety",   "Calculation",
                                                    "Language", "Design",           "Hygiene",  "Law",
                                                    "Drawing",  "Communication",    "Planning", "Inspection"};
        static const char* const kExamTypes[] = {"Written", "Practical", "Oral", "Online", "Portfolio"};
        const QList<qint32> subjects = lookup(QStringLiteral("ExamName"), QStringLiteral("ExamNameRef"),
                                              QStringLiteral("Name"), kExamSubjects);
        const QList<qint32> types = lookup(QStringLiteral("ExamType"), QStringLiteral("ExamTypeRef"),
                                           QStringLiteral("Type"), kExamTypes);
        QList<QVariantList> rows;
        for (int i = 0; i < 20; ++i)
            rows.append({QStringLiteral("Certificate %1").arg(i + 1), QStringLiteral("AW%1").arg(i + 1), 0});
        insertRows(QStringLiteral("AwardNames"),
                   {QStringLiteral("AwardName"), QStringLiteral("ReferenceID"), QStringLiteral("Board")}, rows);
        const QList<qint32> awards = keys(QStringLiteral("AwardNames"), QStringLiteral("AwardRef"), true);

        const QStringList examColumns = {
            QStringLiteral("ExamName"),    QStringLiteral("ReferenceID"), QStringLiteral("ExamNameRef"),
            QStringLiteral("ExamTypeRef"), QStringLiteral("OrganRef"),    QStringLiteral("VenueRef"),
            QStringLiteral("DateFrom"),    QStringLiteral("DateTo"),      QStringLiteral("ResultFormat"),
            QStringLiteral("ScoreAbove0"), QStringLiteral("AwardGrade0"), QStringLiteral("ScoreAbove1"),
            QStringLiteral("AwardGrade1"), QStringLiteral("ScoreAbove2"), QStringLiteral("AwardGrade2"),
            QStringLiteral("ScoreAbove3"), QStringLiteral("AwardGrade3")};
        // Builds a row of 17 values in the order of examColumns, so both must change together. The
        // grade bands rise from 40 to 85.5, each threshold being followed by its grade. Each call
        // draws a subject and a type.
        const auto examRow = [&](const QString& name, const QString& reference, const QDate& from, const QDate& to) {
            return QVariantList{name,
                                reference,
                                subjects[pick(int(subjects.size()))],
                                types[pick(int(types.size()))],
                                0,
                                1,
                                from.year() * 10000 + from.month() * 100 + from.day(),
                                to.year() * 10000 + to.month() * 100 + to.day(),
                                QStringLiteral("%"),
                                40.0,
                                QStringLiteral("Pass"),
                                55.0,
                                QStringLiteral("Merit"),
                                70.0,
                                QStringLiteral("Distinction"),
                                85.5,
                                QStringLiteral("Star")};
        };
        rows.clear();
        for (int i = 0; i < kExams; ++i) {
            // The start lies between 8 January 2024 and 3 October 2026, and the assessment lasts
            // up to four days beyond it. A start is not moved off a weekend.
            const QDate from = QDate(2024, 1, 8).addDays(pick(1000));
            rows.append(examRow(QStringLiteral("Assessment %1").arg(i + 1),
                                QStringLiteral("A%1").arg(i + 1, 5, 10, QLatin1Char('0')), from,
                                from.addDays(pick(5))));
        }
        // Must remain the last row inserted, because its key is recognised below by being the
        // highest.
        rows.append(examRow(QStringLiteral("Open Lecture Series 1 Final Assessment"), QStringLiteral("L1F"),
                            QDate(2025, 6, 30), QDate(2025, 6, 30)));
        insertRows(QStringLiteral("Exam"), examColumns, rows);
        QList<qint32> exams = keys(QStringLiteral("Exam"), QStringLiteral("ExamRef"), true);
        // Takes the final assessment's key out of the list, so that the catalogue courses share
        // only the other 2,000 and no course but the first series is linked to it.
        const qint32 ended = exams.takeLast();
        rows.clear();
        // Each assessment leads to one award, taken in turn from the list of twenty, so each award
        // is reached by 100 of the catalogue's assessments.
        for (qsizetype i = 0; i < exams.size(); ++i)
            rows.append({exams[i], awards[i % awards.size()]});
        rows.append({ended, awards.first()});
        insertRows(QStringLiteral("Awards"), {QStringLiteral("ExamRef"), QStringLiteral("AwardRef")}, rows);

        // The catalogue's courses take seven each; the first open series takes the ended one.
        const QStringList candidateColumns = {QStringLiteral("CourseRef"),       QStringLiteral("ExamRef"),
                                              QStringLiteral("ContactRef"),      QStringLiteral("ExamResult"),
                                              QStringLiteral("EstimatedResult"), QStringLiteral("ResultFormat")};
        QList<QVariantList> links, candidates;
        qint64 written = 0;
        // No course has been seen yet: 0 differs from the key of the first row, which makes the
        // loop start a new group at once. courseIndex begins at -1 because it is raised before its
        // first use.
        qint32 course = 0, courseIndex = -1;
        QList<qint32> takes;
        // Draws a percentage from 0.0 to 100.0 in steps of a tenth: 855 becomes 85.5. Exam result
        // and estimate are drawn separately, so they need not be close.
        const auto result = [this] { return double(pick(1001)) / 10.0; };
        // The rows must arrive grouped by course, because the loop below notices a new course only
        // by the change of key. Without that order a course would be met several times, and its
        // assessments would be linked again and chosen afresh.
        auto rs = m_db.openRecordset(QStringLiteral(
            "SELECT StudentsEnrolled.CourseRef, StudentsEnrolled.ContactRef, Courses.Title FROM StudentsEnrolled "
            "INNER JOIN Courses ON StudentsEnrolled.CourseRef = Courses.CourseRef "
            "ORDER BY StudentsEnrolled.CourseRef, StudentsEnrolled.ContactRef"));
        for (; !rs->eof(); rs->moveNext()) {
            const qint32 c = rs->integer(QStringLiteral("CourseRef"));
            if (c != course) {
                course = c;
                takes.clear();
                const QString title = rs->text(QStringLiteral("Title"));
                // The title decides what the course takes. The first series gets the final
                // assessment, while the other two match neither branch, so takes stays empty and
                // they get no links and no candidates.
                if (title == QLatin1String("Open Lecture Series 1")) {
                    takes.append(ended);
                } else if (!title.startsWith(QLatin1String("Open Lecture Series"))) {
                    ++courseIndex;
                    // Hands out the assessments in blocks of seven that follow one another and
                    // wrap at the end. Course 0 takes positions 0 to 6 and course 1 takes 7 to 13,
                    // while course 285 takes 1995 to 1999 and then 0 and 1. Over 10,000 courses
                    // each assessment is used 35 times, and never twice in one course.
                    for (int k = 0; k < kPerCourse; ++k)
                        takes.append(exams[(courseIndex * kPerCourse + k) % exams.size()]);
                }
                // Done once for the course, when its first student is read, whereas the candidates
                // below are added for each student.
                for (qint32 e : takes)
                    links.append({course, e});
            }
            const qint32 student = rs->integer(QStringLiteral("ContactRef"));
            for (qint32 e : takes)
                candidates.append({course, e, student, result(), result(), QStringLiteral("%")});
            // Writes in batches so that the million rows are never all in memory. The test comes
            // after a student's full set, so a batch can exceed 100,000 by a few rows.
            if (candidates.size() >= 100000) {
                insertRows(QStringLiteral("StudentExams"), candidateColumns, candidates);
                written += candidates.size();
                candidates.clear();
            }
        }
        insertRows(QStringLiteral("StudentExams"), candidateColumns, candidates);
        // Counts the final part as well, which the loop had left below the limit. The list is
        // empty after a flush, so rows are not counted twice.
        written += candidates.size();
        insertRows(QStringLiteral("CourseExams"), {QStringLiteral("CourseRef"), QStringLiteral("ExamRef")}, links);
        std::printf("%d assessments on %lld course links with %lld candidates\n", kExams + 1, qint64(links.size()),
                    written);
    }

    // The catalogue's folders, three deep: a top folder for each of 15 subjects, six level
    // folders under each and six units under each level (645 in all); each course filed in
    // one unit, every tenth in a subject folder too. Made without the random source, so the
    // rest of the data is as before.
    int folders(const QList<qint32>& courseKeys)
    {
        // Fifteen subjects, 90 levels and 540 units. The names of levels and units repeat under
        // each parent, so a folder is told apart by its key and its parent, not by its label.
        constexpr int kSubjects = 15, kLevels = 6, kUnits = 6;
        QList<QVariantList> rows;
        for (int s = 0; s < kSubjects; ++s)
            rows.append({QStringLiteral("Subject %1").arg(s + 1, 2, 10, QLatin1Char('0')), 0, QString()});
        insertRows(QStringLiteral("CoursesHierarchy"), kFolderColumns, rows);
        const QList<qint32> subjects = folderKeys(QStringLiteral("CoursesHierarchy"), "Parent = 0");
        QList<qint32> levels;
        // The levels are inserted one subject at a time and read back by parent, so the list of
        // levels follows the order of the subjects, and the units below follow that of the levels.
        for (qint32 subject : subjects) {
            rows.clear();
            for (int l = 0; l < kLevels; ++l)
                rows.append({QStringLiteral("Level %1").arg(l + 1), subject, QString()});
            insertRows(QStringLiteral("CoursesHierarchy"), kFolderColumns, rows);
            levels += folderKeys(QStringLiteral("CoursesHierarchy"), "Parent = ?", {subject});
        }
        QList<qint32> units;
        for (qint32 level : std::as_const(levels)) {
            rows.clear();
            for (int u = 0; u < kUnits; ++u)
                rows.append({QStringLiteral("Unit %1").arg(u + 1), level, QString()});
            insertRows(QStringLiteral("CoursesHierarchy"), kFolderColumns, rows);
            units += folderKeys(QStringLiteral("CoursesHierarchy"), "Parent = ?", {level});
        }
        rows.clear();
        // Deals the courses out to the units in turn: course 0 and course 540 share the first
        // unit. With 10,000 courses the first 280 units hold 19 and the others 18.
        for (qsizetype i = 0; i < courseKeys.size(); ++i) {
            rows.append({courseKeys[i], units[i % units.size()]});
            // The second link goes to a top folder that changes after each round of 540 courses:
            // courses 0 to 530 in tens go to the first subject, course 540 to the second, and
            // course 8,100 is back at the first. The total is 11,000 links, which is the number
            // returned.
            if (i % 10 == 0)
                rows.append({courseKeys[i], subjects[(i / units.size()) % subjects.size()]});
        }
        insertRows(QStringLiteral("CoursesRelationships"), kCourseLinkColumns, rows);
        return int(rows.size());
    }

    // What the course reports read besides: course characteristics, the staff of each course
    // in a role they hold, payments by cheque, card and voucher on some enrolments, and the
    // payment log of every enrolment that paid. Made last, so the rest is as before.
    void reportData()
    {
        static const char* const kCourseChars[] = {"Accredited",  "Beginners",    "Advanced",  "Online",
                                                   "Residential", "Weekend",      "Evening",   "Funded",
                                                   "Assessed",    "Short Course", "Practical", "Certificate"};
        QList<QVariantList> rows;
        for (const char* name : kCourseChars)
            rows.append({QLatin1String(name), QString()});
        insertRows(QStringLiteral("CourseCharNames"), {QStringLiteral("Name"), QStringLiteral("ReferenceID")}, rows);
        const QList<qint32> names = keys(QStringLiteral("CourseCharNames"), QStringLiteral("ConcessionRef"), true);
        // Read again from the table, so unlike the list used by folders() it includes the open
        // lecture series. The variable hides the member function of the same name within this
        // method.
        const QList<qint32> courses = keys(QStringLiteral("Courses"), QStringLiteral("CourseRef"), true);
        QList<QPair<qint32, qint32>> holders;
        {
            // Takes the role holders from the table, in a fixed order, so that a random position
            // means the same person and role in each run.
            auto rs = m_db.openRecordset(
                QStringLiteral("SELECT ContactRef, RoleTypeRef FROM ContactRoles ORDER BY ContactRef, RoleTypeRef"));
            for (; !rs->eof(); rs->moveNext())
                holders.append({rs->integer(QStringLiteral("ContactRef")), rs->integer(QStringLiteral("RoleTypeRef"))});
        }
        rows.clear();
        QList<QVariantList> staff;
        for (qint32 course : courses) {
            QSet<qint32> chosen;
            // Draws up to three characteristics and lets the set drop repeats, so a course has
            // none to three different ones.
            for (int i = pick(4); i > 0; --i)
                chosen.insert(names[pick(int(names.size()))]);
            for (qint32 c : ascending(chosen))
                rows.append({course, c});
            // The test for an empty list stands in the loop condition, after the number of staff
            // has been drawn. The draw is therefore made even when nobody holds a role.
            for (int i = 1 + pick(2); i > 0 && !holders.isEmpty(); --i) {
                const auto& h = holders[pick(int(holders.size()))];
                staff.append({course, h.first, h.second});
            }
        }
        insertRows(QStringLiteral("CourseChar"), {QStringLiteral("CourseRef"), QStringLiteral("ConcessionRef")}, rows);
        insertRows(QStringLiteral("CourseStaff"),
                   {QStringLiteral("CourseRef"), QStringLiteral("ContactRef"), QStringLiteral("RoleTypeRef")}, staff);
        // The other payments follow from the sum of the two keys, so no random number is used and
        // the statement covers all enrolments at once. A sum of 91 gives a cheque of 10 (91 % 7 =
        // 0) and a card payment of 15 (91 % 5 = 1), but no voucher (91 % 11 = 3).
        m_db.execute(QStringLiteral(
            "UPDATE StudentsEnrolled SET ChequePaid = CASE WHEN (ContactRef + CourseRef) % 7 = 0 THEN 10 ELSE 0 END, "
            "CCardPaid = CASE WHEN (ContactRef + CourseRef) % 5 = 1 THEN 15 ELSE 0 END, Vouchers = CASE WHEN "
            "(ContactRef + CourseRef) % 11 = 2 THEN 5 ELSE 0 END"));
        // Has to follow the update above, since it copies the amounts set there. An enrolment with
        // nothing paid in any of the four ways gets no row. The payment is dated on the first
        // event of the course, or 20250101 if the course has no events.
        const int payments = m_db.execute(QStringLiteral(
            "INSERT INTO Transactions (CourseRef, ContactRef, DateTrn, ReceiptNo, MoneyPaid, ChequePaid, CCardPaid, "
            "VouchersPaid) SELECT CourseRef, ContactRef, COALESCE((SELECT MIN(EDate) FROM CourseEvents WHERE "
            "CourseEvents.CourseRef = StudentsEnrolled.CourseRef), 20250101), '', AmountPaid, ChequePaid, CCardPaid, "
            "Vouchers FROM StudentsEnrolled WHERE AmountPaid + ChequePaid + CCardPaid + Vouchers > 0"));
        std::printf("%lld course characteristics, %lld course staff, %d payments\n", qint64(rows.size()),
                    qint64(staff.size()), payments);
    }

private:
    ado::Connection& m_db;
    // The single source of chance for all the data. The stages share its position, so an extra
    // draw anywhere shifts everything drawn later.
    std::mt19937_64 m_rng;
};

QString schemaScript()
{
    // The copy in the build directory is tried first and the one in the source tree is used when
    // that cannot be opened. If neither opens, the result is an empty script. Both directories are
    // fixed when the program is compiled.
    for (const QString& p : {QStringLiteral(TB_BINARY_DIR "/system/schema.sql"),
                             QStringLiteral(TB_SOURCE_DIR "/data/schema/schema.sql")}) {
        QFile f(p);
        if (f.open(QIODevice::ReadOnly))
            return QString::fromUtf8(f.readAll());
    }
    return {};
}

// A new, empty database of the settings' name; an old one of that name goes first.
void makeEmpty(const ado::ConnectionSettings& s)
{
    // Deleting the file is enough for SQLite, because main() opens the database afterwards with
    // createFile set. A file that does not exist is no error here, so the result of remove() is
    // not examined.
    if (s.engine == ado::Engine::Sqlite) {
        QFile::remove(s.database);
        return;
    }
    // The name goes into SQL text: plain identifiers only.
    if (!QRegularExpression(QStringLiteral("^[a-z_][a-z0-9_]*$")).match(s.database).hasMatch())
        throw ado::PlatformError(0, QStringLiteral("tbgenerate"),
                                 QStringLiteral("database names are lower-case letters, digits and _"));
    // PostgreSQL does not drop the database that a session is connected to, so the work is done
    // from the postgres database with the same server and login.
    ado::ConnectionSettings admin = s;
    admin.database = QStringLiteral("postgres");
    ado::Connection c;
    c.open(admin);
    // FORCE ends other sessions still connected to the old database, which would otherwise make
    // the drop fail. Drop and create are sent as separate statements outside a transaction, since
    // PostgreSQL refuses both inside one.
    c.execute(QStringLiteral("DROP DATABASE IF EXISTS ") + s.database + QStringLiteral(" WITH (FORCE)"));
    c.execute(QStringLiteral("CREATE DATABASE ") + s.database);
}

} // namespace

// Runs the steps in the order they depend on each other: empty database, connection, schema, data,
// statistics. The exit code is 0 on success, 1 when a step throws and 2 for a wrong command line,
// which is detected before anything is deleted.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int contacts = 100000;
    quint64 seed = 1;
    // The shared parser handles the options that choose the database and asks this function about
    // the others. Returning false tells it that the name is unknown here too.
    const bench::Options o = bench::parseOptions(app.arguments(), [&](const QString& name, const QString& value) {
        if (name == QLatin1String("--contacts"))
            contacts = value.toInt();
        else if (name == QLatin1String("--seed"))
            seed = value.toULongLong();
        else
            return false;
        return true;
    });
    if (!o.ok || contacts < 0) {
        std::fprintf(stderr,
                     "%s\nusage: tbgenerate (--sqlite FILE | --pg SPEC --database NAME) [--contacts N] [--seed S]\n",
                     qPrintable(o.error));
        return 2;
    }
    try {
        QElapsedTimer timer;
        timer.start();
        makeEmpty(o.db);
        ado::ConnectionSettings settings = o.db;
        // Set on a copy of the parsed settings, because makeEmpty() has just removed the SQLite
        // file and opening must create it again.
        settings.createFile = true;
        ado::Connection db;
        db.open(settings);
        CreateSchema(db, schemaScript());
        // The tables must exist by now, since the generator only inserts and updates. The object
        // lives just for this statement.
        Generator(db, seed).run(contacts);
        // Fresh statistics, as a database in use would have.
        db.execute(QStringLiteral("ANALYZE"));
        std::printf("%s database %s filled in %.1f s\n", bench::engineName(o.db), qPrintable(o.db.database),
                    timer.elapsed() / 1000.0);
        return 0;
    } catch (const std::exception& e) {
        // Each insertRows() call has committed by itself, so after an error the database keeps the
        // tables filled up to that point. Running the program again starts over from an empty one.
        std::fprintf(stderr, "tbgenerate: %s\n", e.what());
        return 1;
    }
}
