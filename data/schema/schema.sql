-- Tolvenbrook database schema: every table, its placeholder rows and the version row.
-- One script for SQLite and PostgreSQL. The loader replaces three markers:
--   AUTOKEY  an autonumber primary key column
--   NCTEXT   text that compares and sorts without regard to case
--   MONEY    an exact decimal with four places (amounts, rates, percentages)
-- and drops a statement that begins with POSTGRES on SQLite (the word itself on PostgreSQL).
-- Each statement ends with a semicolon at the end of its line and none
-- appears anywhere else, so the loader can split the script on those ends.
--
-- Columns named by SQL reserved words, quoted with double quotes in this exact
-- spelling here and in every statement that names them:
--   Courses."Limit"
--
-- Texts are never NULL: they default to '' so that empty names sort first and
-- compare equal to ''. Numbers have defaults but may be NULL in data brought
-- from elsewhere, so readers must cope with NULL there. References are not
-- declared as foreign keys: the program re-points them to row 1 itself.


-- ---------------------------------------------------------------------------
-- Core: version, shared settings, users, current selection
-- ---------------------------------------------------------------------------

-- One row. The schema upgrade sets it to 3 on every connection.
CREATE TABLE Version (
    DBVersion DOUBLE PRECISION DEFAULT 0
);

INSERT INTO Version (DBVersion) VALUES (3);

-- Numbered settings shared by every copy of the program (0 to 20).
CREATE TABLE System (
    Ref INTEGER NOT NULL PRIMARY KEY,
    SystemValue NCTEXT NOT NULL DEFAULT ''
);

-- No rows: with an empty table anyone signs in with full rights.
-- Password holds the password hash, never the password itself.
CREATE TABLE Users (
    UserID AUTOKEY,
    UserName NCTEXT NOT NULL DEFAULT '',
    Password NCTEXT NOT NULL DEFAULT '',
    SecurityRights NCTEXT NOT NULL DEFAULT '',
    CONSTRAINT uq_Users_UserName UNIQUE (UserName)
);

-- The contacts chosen for the report wizards, emptied and refilled as a whole.
CREATE TABLE Ref (
    ContactRef INTEGER NOT NULL
);

CREATE INDEX ix_Ref_ContactRef ON Ref (ContactRef);

-- The courses ticked for a course report; each connection works on a TEMP table of this
-- name of its own, so two users' choices never meet.
CREATE TABLE CourseSubset (
    CourseRef INTEGER NOT NULL
);


-- ---------------------------------------------------------------------------
-- Contact-side reference lists
-- Row 1 of Designation, City, County, Country and EthnicGroup stands for
-- "no value" and keeps an empty name, so the fills show it as the prompt.
-- A name is unique together with its reference text: the add and rename
-- procedures test exactly that pair before they write.
-- ---------------------------------------------------------------------------

CREATE TABLE Designation (
    Designation_ID AUTOKEY,
    Title NCTEXT NOT NULL DEFAULT '',
    ReferenceID NCTEXT NOT NULL DEFAULT '',
    CONSTRAINT uq_Designation_Title UNIQUE (Title, ReferenceID)
);

INSERT INTO Designation (Designation_ID, Title, ReferenceID) VALUES (1, '', '');

CREATE TABLE City (
    City_ID AUTOKEY,
    City NCTEXT NOT NULL DEFAULT '',
    ReferenceID NCTEXT NOT NULL DEFAULT '',
    CONSTRAINT uq_City_City UNIQUE (City, ReferenceID)
);

INSERT INTO City (City_ID, City, ReferenceID) VALUES (1, '', '');

CREATE TABLE County (
    County_ID AUTOKEY,
    County NCTEXT NOT NULL DEFAULT '',
    ReferenceID NCTEXT NOT NULL DEFAULT '',
    CONSTRAINT uq_County_County UNIQUE (County, ReferenceID)
);

INSERT INTO County (County_ID, County, ReferenceID) VALUES (1, '', '');

CREATE TABLE Country (
    Country_ID AUTOKEY,
    Country NCTEXT NOT NULL DEFAULT '',
    ReferenceID NCTEXT NOT NULL DEFAULT '',
    CONSTRAINT uq_Country_Country UNIQUE (Country, ReferenceID)
);

INSERT INTO Country (Country_ID, Country, ReferenceID) VALUES (1, '', '');

CREATE TABLE EthnicGroup (
    Ethnic_ID AUTOKEY,
    Type NCTEXT NOT NULL DEFAULT '',
    ReferenceID NCTEXT NOT NULL DEFAULT '',
    CONSTRAINT uq_EthnicGroup_Type UNIQUE (Type, ReferenceID)
);

INSERT INTO EthnicGroup (Ethnic_ID, Type, ReferenceID) VALUES (1, '', '');

-- Concessions double as the characteristics of contacts and organisations.
-- No placeholder row: every row is a real characteristic listed everywhere.
CREATE TABLE Concessions (
    ConcessionRef AUTOKEY,
    Name NCTEXT NOT NULL DEFAULT '',
    Percentage MONEY DEFAULT 0,
    HardDiscount MONEY DEFAULT 0,
    ReferenceID NCTEXT NOT NULL DEFAULT '',
    CONSTRAINT uq_Concessions_Name UNIQUE (Name, ReferenceID)
);

-- Group types. No placeholder row: the first real type is chosen by default.
CREATE TABLE LinkNames (
    LinkRef AUTOKEY,
    LinkName NCTEXT NOT NULL DEFAULT '',
    ReferenceID NCTEXT NOT NULL DEFAULT '',
    CONSTRAINT uq_LinkNames_LinkName UNIQUE (LinkName, ReferenceID)
);

-- A name and reference are unique over the whole table, whatever the type.
CREATE TABLE GroupNames (
    GroupRef AUTOKEY,
    Name NCTEXT NOT NULL DEFAULT '',
    ReferenceID NCTEXT NOT NULL DEFAULT '',
    LinkRef INTEGER DEFAULT 0,
    CONSTRAINT uq_GroupNames_Name UNIQUE (Name, ReferenceID)
);

CREATE INDEX ix_GroupNames_LinkRef ON GroupNames (LinkRef);

-- Status 1 active, 2 inactive. No placeholder row: the role lists show every
-- active row and must stay empty in a new database.
CREATE TABLE RoleTypes (
    RoleTypeRef AUTOKEY,
    Name NCTEXT NOT NULL DEFAULT '',
    Description NCTEXT NOT NULL DEFAULT '',
    ChargeRate MONEY DEFAULT 0,
    Status INTEGER DEFAULT 1,
    ReferenceID NCTEXT NOT NULL DEFAULT '',
    CONSTRAINT uq_RoleTypes_Name UNIQUE (Name, ReferenceID)
);


-- ---------------------------------------------------------------------------
-- Contacts and what hangs on them
-- ---------------------------------------------------------------------------

-- Row 1 is the placeholder for "no contact". Lookup keys default to the
-- placeholder rows. Cust_Sex: 0 not specified, 1 female, 2 male. Cust_DOB is
-- YYYYMMDD, 0 for none. Duplicates (forename, surname, first address line and
-- reference) are refused by the program, not by a constraint, because the CSV
-- import writes this table under its own duplicate rule.
CREATE TABLE Contacts (
    ContactRef AUTOKEY,
    Cust_Designation INTEGER DEFAULT 1,
    Cust_Forename NCTEXT NOT NULL DEFAULT '',
    Cust_Surname NCTEXT NOT NULL DEFAULT '',
    Cust_Addr1 NCTEXT NOT NULL DEFAULT '',
    Cust_Addr2 NCTEXT NOT NULL DEFAULT '',
    Cust_Addr3 NCTEXT NOT NULL DEFAULT '',
    Cust_Addr4 NCTEXT NOT NULL DEFAULT '',
    Cust_DOB INTEGER DEFAULT 0,
    Cust_County INTEGER DEFAULT 1,
    Cust_Postcode NCTEXT NOT NULL DEFAULT '',
    Cust_City INTEGER DEFAULT 1,
    Cust_Country INTEGER DEFAULT 1,
    Cust_TelEve NCTEXT NOT NULL DEFAULT '',
    Cust_TelDay NCTEXT NOT NULL DEFAULT '',
    Cust_TelExt NCTEXT NOT NULL DEFAULT '',
    Cust_Fax NCTEXT NOT NULL DEFAULT '',
    Cust_Email NCTEXT NOT NULL DEFAULT '',
    Cust_URL NCTEXT NOT NULL DEFAULT '',
    Cust_Ethnicgroup INTEGER DEFAULT 1,
    Cust_Sex INTEGER DEFAULT 0,
    Cust_Notes NCTEXT NOT NULL DEFAULT '',
    OrganRef INTEGER DEFAULT 1,
    ContactContactRef INTEGER DEFAULT 1,
    JobTitle NCTEXT NOT NULL DEFAULT '',
    ReferenceID NCTEXT NOT NULL DEFAULT '',
    AltRef1 NCTEXT NOT NULL DEFAULT '',
    AltRef2 NCTEXT NOT NULL DEFAULT '',
    AltRef3 NCTEXT NOT NULL DEFAULT '',
    AltRef4 NCTEXT NOT NULL DEFAULT ''
);

INSERT INTO Contacts (ContactRef, Cust_Forename, Cust_Surname, ReferenceID) VALUES (1, '', '', '');

CREATE INDEX ix_Contacts_Cust_Surname ON Contacts (Cust_Surname, Cust_Forename);
CREATE INDEX ix_Contacts_Cust_Addr1 ON Contacts (Cust_Addr1);
CREATE INDEX ix_Contacts_ReferenceID ON Contacts (ReferenceID);
CREATE INDEX ix_Contacts_OrganRef ON Contacts (OrganRef);
CREATE INDEX ix_Contacts_ContactContactRef ON Contacts (ContactContactRef);
CREATE INDEX ix_Contacts_Cust_City ON Contacts (Cust_City);
-- The long lists of named contacts read in their order from this index alone, the
-- search's columns included, with no test of the names row by row.
CREATE INDEX ix_Contacts_Listed ON Contacts (Cust_Surname, Cust_Forename, ContactRef, ReferenceID, Cust_Addr1,
    Cust_Postcode, Cust_City, OrganRef) WHERE Cust_Surname <> '' AND Cust_Forename <> '';
-- Every contact in list order, unnamed ones included, for the holders of a characteristic;
-- its condition keeps the named contacts' list above on its own index.
CREATE INDEX ix_Contacts_Holders ON Contacts (Cust_Surname, Cust_Forename, ContactRef, ReferenceID)
    WHERE ContactRef > 0;
-- The lists of a course's people look each contact up by its key for its names and sort on
-- them folded: PostgreSQL reads both from this index alone (SQLite folds as it compares).
POSTGRES CREATE INDEX ix_Contacts_NameKeys ON Contacts (ContactRef, lower(Cust_Surname), lower(Cust_Forename))
    INCLUDE (Cust_Surname, Cust_Forename);

-- The characteristics a contact holds, one row per pair.
CREATE TABLE ContactConcession (
    ContactRef INTEGER NOT NULL,
    ConcessionRef INTEGER NOT NULL
);

CREATE INDEX ix_ContactConcession_ContactRef ON ContactConcession (ContactRef);
CREATE INDEX ix_ContactConcession_ConcessionRef ON ContactConcession (ConcessionRef);
CREATE INDEX ix_ContactConcession_Holders ON ContactConcession (ConcessionRef, ContactRef);

-- Memberships: a contact in a group under a group type.
CREATE TABLE Groups (
    ContactRef INTEGER NOT NULL,
    LinkRef INTEGER NOT NULL,
    GroupRef INTEGER NOT NULL
);

CREATE INDEX ix_Groups_ContactRef ON Groups (ContactRef);
CREATE INDEX ix_Groups_GroupRef ON Groups (GroupRef, LinkRef);
CREATE INDEX ix_Groups_LinkRef ON Groups (LinkRef);

-- A contact's roles with the contact's own rate. Dates YYYYMMDD, 0 for none.
CREATE TABLE ContactRoles (
    ContactRef INTEGER NOT NULL,
    RoleTypeRef INTEGER NOT NULL,
    ChargeRate MONEY DEFAULT 0,
    StartDate INTEGER DEFAULT 0,
    EndDate INTEGER DEFAULT 0
);

CREATE INDEX ix_ContactRoles_ContactRef ON ContactRoles (ContactRef);
CREATE INDEX ix_ContactRoles_RoleTypeRef ON ContactRoles (RoleTypeRef);

-- Custom attributes the users define, each with its values. AttributeType 1
-- single select, 2 multi-select; AppliesTo the sum of the sections it applies
-- to (1 Contacts). Names are unique without regard to case, values within
-- their attribute: the add and rename procedures test that before they write.
CREATE TABLE CustomAttributes (
    AttributeRef AUTOKEY,
    AttributeName NCTEXT NOT NULL DEFAULT '',
    AttributeType INTEGER DEFAULT 1,
    AppliesTo INTEGER DEFAULT 1,
    CONSTRAINT uq_CustomAttributes_AttributeName UNIQUE (AttributeName)
);

CREATE TABLE CustomAttributeValues (
    AttributeValueRef AUTOKEY,
    AttributeValue NCTEXT NOT NULL DEFAULT '',
    AttributeRef INTEGER NOT NULL,
    CONSTRAINT uq_CustomAttributeValues_AttributeValue UNIQUE (AttributeRef, AttributeValue)
);

-- Custom-attribute values ticked on a record. RefSection 1 is Contacts, whose
-- AppliesToRef is the ContactRef.
CREATE TABLE AppliedAttributes (
    AttributeRef INTEGER NOT NULL,
    AttributeValueRef INTEGER NOT NULL,
    AppliesToRef INTEGER NOT NULL,
    RefSection INTEGER NOT NULL
);

CREATE INDEX ix_AppliedAttributes_AppliesToRef ON AppliedAttributes (AppliesToRef, RefSection);
CREATE INDEX ix_AppliedAttributes_AttributeValueRef ON AppliedAttributes (AttributeValueRef);


-- ---------------------------------------------------------------------------
-- Organisations
-- ---------------------------------------------------------------------------

-- Row 1 is the placeholder for "no organisation". City, County and Country
-- hold keys of the lists of those names, 1 for none. Board is 1 for an award
-- body. No constraint on name and reference: the CSV import writes this table
-- under its own duplicate rule.
CREATE TABLE Organisations (
    OrganRef AUTOKEY,
    OrganName NCTEXT NOT NULL DEFAULT '',
    ReferenceID NCTEXT NOT NULL DEFAULT '',
    Addr1 NCTEXT NOT NULL DEFAULT '',
    Addr2 NCTEXT NOT NULL DEFAULT '',
    Addr3 NCTEXT NOT NULL DEFAULT '',
    Addr4 NCTEXT NOT NULL DEFAULT '',
    City INTEGER DEFAULT 1,
    County INTEGER DEFAULT 1,
    Country INTEGER DEFAULT 1,
    Postcode NCTEXT NOT NULL DEFAULT '',
    TelDay NCTEXT NOT NULL DEFAULT '',
    TelOut NCTEXT NOT NULL DEFAULT '',
    Fax NCTEXT NOT NULL DEFAULT '',
    Email NCTEXT NOT NULL DEFAULT '',
    URL NCTEXT NOT NULL DEFAULT '',
    Notes NCTEXT NOT NULL DEFAULT '',
    Board INTEGER DEFAULT 0
);

INSERT INTO Organisations (OrganRef, OrganName, ReferenceID) VALUES (1, '', '');

CREATE INDEX ix_Organisations_OrganName ON Organisations (OrganName, ReferenceID);

-- The characteristics of an organisation, one row per pair.
CREATE TABLE OrganChars (
    OrganRef INTEGER NOT NULL,
    ConcessionRef INTEGER NOT NULL
);

-- A pair stands once, even when two copies of the program add it at once.
CREATE UNIQUE INDEX ux_OrganChars_Pair ON OrganChars (OrganRef, ConcessionRef);
CREATE INDEX ix_OrganChars_ConcessionRef ON OrganChars (ConcessionRef);


-- ---------------------------------------------------------------------------
-- Course catalogue, events and bookings
-- ---------------------------------------------------------------------------

-- A title is unique together with its reference text. Fee is in the currency
-- of the system values; "Limit" is the number of places. ChangeStamp moves on with
-- every write of the rows naming the course (its events, enrolments, bookings,
-- attendance, exams, payments), so an editor showing them knows whether another copy
-- changed them since it read them: triggers the program adds after this script
-- (each engine's own form) move it, whoever writes.
CREATE TABLE Courses (
    CourseRef AUTOKEY,
    Title NCTEXT NOT NULL DEFAULT '',
    Description NCTEXT NOT NULL DEFAULT '',
    Fee MONEY DEFAULT 0,
    "Limit" INTEGER DEFAULT 0,
    ReferenceID NCTEXT NOT NULL DEFAULT '',
    ChangeStamp INTEGER DEFAULT 0,
    CONSTRAINT uq_Courses_Title UNIQUE (Title, ReferenceID)
);

CREATE INDEX ix_Courses_ReferenceID ON Courses (ReferenceID);
-- The course trees read the courses in the order of their titles from this index.
CREATE INDEX ix_Courses_Title ON Courses (Title, CourseRef);

-- Course folders, a tree; Parent 0 is a top-level folder. A label is unique
-- among the folders of one parent.
CREATE TABLE CoursesHierarchy (
    HRef AUTOKEY,
    Label NCTEXT NOT NULL DEFAULT '',
    Parent INTEGER NOT NULL DEFAULT 0,
    Description NCTEXT NOT NULL DEFAULT '',
    CONSTRAINT uq_CoursesHierarchy_Label UNIQUE (Parent, Label)
);

-- The folders a course is filed in; CourseHierarchyRef 0 is the root.
CREATE TABLE CoursesRelationships (
    CourseRef INTEGER NOT NULL,
    CourseHierarchyRef INTEGER NOT NULL DEFAULT 0
);

CREATE INDEX ix_CoursesRelationships_CourseRef ON CoursesRelationships (CourseRef);
CREATE INDEX ix_CoursesRelationships_Folder ON CoursesRelationships (CourseHierarchyRef);

-- The characteristics of a course.
CREATE TABLE CourseChar (
    CourseRef INTEGER NOT NULL,
    ConcessionRef INTEGER NOT NULL
);

CREATE INDEX ix_CourseChar_CourseRef ON CourseChar (CourseRef);
CREATE INDEX ix_CourseChar_ConcessionRef ON CourseChar (ConcessionRef);

-- The dated events of a course. EventNo is the ordinal within the course
-- (0 marks an event about to be deleted); EDate YYYYMMDD, times HHMM.
CREATE TABLE CourseEvents (
    EventRef AUTOKEY,
    CourseRef INTEGER NOT NULL,
    EventNo INTEGER DEFAULT 0,
    EDate INTEGER DEFAULT 0,
    TimeFrom INTEGER DEFAULT 0,
    TimeTo INTEGER DEFAULT 0,
    Description NCTEXT NOT NULL DEFAULT ''
);

CREATE INDEX ix_CourseEvents_CourseRef ON CourseEvents (CourseRef, EDate, TimeFrom);
CREATE INDEX ix_CourseEvents_EDate ON CourseEvents (EDate);

-- Row 1 is the placeholder venue that references fall back to.
CREATE TABLE Venues (
    VenueRef AUTOKEY,
    Description NCTEXT NOT NULL DEFAULT '',
    Notes NCTEXT NOT NULL DEFAULT '',
    ChargeRate MONEY DEFAULT 0,
    OrganRef INTEGER DEFAULT 1,
    ReferenceID NCTEXT NOT NULL DEFAULT '',
    CONSTRAINT uq_Venues_Description UNIQUE (Description, ReferenceID)
);

INSERT INTO Venues (VenueRef, Description, ReferenceID) VALUES (1, '', '');

CREATE INDEX ix_Venues_OrganRef ON Venues (OrganRef);

-- Course characteristics. ConcessionRef is this table's own key.
CREATE TABLE CourseCharNames (
    ConcessionRef AUTOKEY,
    Name NCTEXT NOT NULL DEFAULT '',
    ReferenceID NCTEXT NOT NULL DEFAULT '',
    CONSTRAINT uq_CourseCharNames_Name UNIQUE (Name, ReferenceID)
);

-- Staff of a course.
CREATE TABLE CourseStaff (
    CourseRef INTEGER NOT NULL,
    ContactRef INTEGER NOT NULL,
    RoleTypeRef INTEGER NOT NULL
);

CREATE INDEX ix_CourseStaff_CourseRef ON CourseStaff (CourseRef);
CREATE INDEX ix_CourseStaff_ContactRef ON CourseStaff (ContactRef);
CREATE INDEX ix_CourseStaff_RoleTypeRef ON CourseStaff (RoleTypeRef);

-- Staff bookings of events. EventNo holds the event's key. Date and times are
-- copied from the event so that clash tests need no join. A negative
-- ContactRef is a "to be appointed" booking for the role.
CREATE TABLE StaffEmployed (
    CourseRef INTEGER NOT NULL,
    EventNo INTEGER NOT NULL,
    ContactRef INTEGER NOT NULL,
    RoleTypeRef INTEGER NOT NULL,
    EDate INTEGER DEFAULT 0,
    TimeFrom INTEGER DEFAULT 0,
    TimeTo INTEGER DEFAULT 0
);

CREATE INDEX ix_StaffEmployed_CourseRef ON StaffEmployed (CourseRef, EventNo);
CREATE INDEX ix_StaffEmployed_EventNo ON StaffEmployed (EventNo);
CREATE INDEX ix_StaffEmployed_ContactRef ON StaffEmployed (ContactRef, EDate);
CREATE INDEX ix_StaffEmployed_RoleTypeRef ON StaffEmployed (RoleTypeRef);
-- The calendar marks a month's days of staff bookings by their own date.
CREATE INDEX ix_StaffEmployed_EDate ON StaffEmployed (EDate);

-- A facility's name is unique together with its reference text. OrganRef is
-- the providing organisation, 1 for none.
CREATE TABLE Facilities (
    FacilityRef AUTOKEY,
    Name NCTEXT NOT NULL DEFAULT '',
    Description NCTEXT NOT NULL DEFAULT '',
    ChargeRate MONEY DEFAULT 0,
    OrganRef INTEGER DEFAULT 1,
    ReferenceID NCTEXT NOT NULL DEFAULT '',
    CONSTRAINT uq_Facilities_Name UNIQUE (Name, ReferenceID)
);

CREATE INDEX ix_Facilities_OrganRef ON Facilities (OrganRef);

-- Venue and facility bookings of events, shaped like StaffEmployed.
CREATE TABLE VenuesEmployed (
    CourseRef INTEGER NOT NULL,
    EventNo INTEGER NOT NULL,
    VenueRef INTEGER NOT NULL,
    EDate INTEGER DEFAULT 0,
    TimeFrom INTEGER DEFAULT 0,
    TimeTo INTEGER DEFAULT 0
);

CREATE INDEX ix_VenuesEmployed_CourseRef ON VenuesEmployed (CourseRef, EventNo);
CREATE INDEX ix_VenuesEmployed_EventNo ON VenuesEmployed (EventNo);
CREATE INDEX ix_VenuesEmployed_VenueRef ON VenuesEmployed (VenueRef, EDate);

CREATE TABLE FacilitiesEmployed (
    CourseRef INTEGER NOT NULL,
    EventNo INTEGER NOT NULL,
    FacilityRef INTEGER NOT NULL,
    EDate INTEGER DEFAULT 0,
    TimeFrom INTEGER DEFAULT 0,
    TimeTo INTEGER DEFAULT 0
);

CREATE INDEX ix_FacilitiesEmployed_CourseRef ON FacilitiesEmployed (CourseRef, EventNo);
CREATE INDEX ix_FacilitiesEmployed_EventNo ON FacilitiesEmployed (EventNo);
CREATE INDEX ix_FacilitiesEmployed_FacilityRef ON FacilitiesEmployed (FacilityRef, EDate);

-- Course-level venues and facilities, written by course duplication.
CREATE TABLE CourseVenues (
    CourseRef INTEGER NOT NULL,
    VenueRef INTEGER NOT NULL
);

CREATE INDEX ix_CourseVenues_CourseRef ON CourseVenues (CourseRef);
CREATE INDEX ix_CourseVenues_VenueRef ON CourseVenues (VenueRef);

CREATE TABLE CourseFacilities (
    CourseRef INTEGER NOT NULL,
    FacilityRef INTEGER NOT NULL
);

CREATE INDEX ix_CourseFacilities_CourseRef ON CourseFacilities (CourseRef);
CREATE INDEX ix_CourseFacilities_FacilityRef ON CourseFacilities (FacilityRef);

-- Named date ranges without events, both days included (YYYYMMDD). The same
-- days may repeat under another name.
CREATE TABLE ExclusionDates (
    ExcludeRef AUTOKEY,
    ReferenceID NCTEXT NOT NULL DEFAULT '',
    DateFrom INTEGER NOT NULL DEFAULT 0,
    DateTo INTEGER NOT NULL DEFAULT 0,
    CONSTRAINT uq_ExclusionDates_Days UNIQUE (DateFrom, DateTo, ReferenceID)
);

CREATE INDEX ix_ExclusionDates_DateTo ON ExclusionDates (DateTo);


-- ---------------------------------------------------------------------------
-- Enrolment and payments
-- ---------------------------------------------------------------------------

-- One row per student per course. Discount and TaxRate are percentages.
-- The payment totals default to 0 because enrolment writes only some of them.
CREATE TABLE StudentsEnrolled (
    CourseRef INTEGER NOT NULL,
    ContactRef INTEGER NOT NULL,
    BasicFee MONEY DEFAULT 0,
    Discount MONEY DEFAULT 0,
    AmountPaid MONEY DEFAULT 0,
    ChequePaid MONEY DEFAULT 0,
    CCardPaid MONEY DEFAULT 0,
    Vouchers MONEY DEFAULT 0,
    Vouchers2 MONEY DEFAULT 0,
    Vouchers3 MONEY DEFAULT 0,
    Vouchers4 MONEY DEFAULT 0,
    Vouchers5 MONEY DEFAULT 0,
    ConcessionType NCTEXT NOT NULL DEFAULT '',
    ReceiptNo NCTEXT NOT NULL DEFAULT '',
    Notes NCTEXT NOT NULL DEFAULT '',
    TaxName NCTEXT NOT NULL DEFAULT '',
    TaxRate MONEY DEFAULT 0
);

CREATE UNIQUE INDEX ux_StudentsEnrolled_Pair ON StudentsEnrolled (CourseRef, ContactRef);
CREATE INDEX ix_StudentsEnrolled_ContactRef ON StudentsEnrolled (ContactRef);

-- Who attended which event. EventNo holds the event's key.
CREATE TABLE AttendanceRecord (
    CourseRef INTEGER NOT NULL,
    ContactRef INTEGER NOT NULL,
    EventNo INTEGER NOT NULL
);

CREATE UNIQUE INDEX ux_AttendanceRecord_Row ON AttendanceRecord (CourseRef, EventNo, ContactRef);
CREATE INDEX ix_AttendanceRecord_EventNo ON AttendanceRecord (EventNo);
CREATE INDEX ix_AttendanceRecord_ContactRef ON AttendanceRecord (ContactRef);

-- The payment log, append-only. CreditCardRef is 0 when no card part was paid.
-- The voucher labels are kept as they stood when the payment was taken.
CREATE TABLE Transactions (
    CourseRef INTEGER NOT NULL,
    ContactRef INTEGER NOT NULL,
    DateTrn INTEGER DEFAULT 0,
    ReceiptNo NCTEXT NOT NULL DEFAULT '',
    MoneyPaid MONEY DEFAULT 0,
    ChequePaid MONEY DEFAULT 0,
    CCardPaid MONEY DEFAULT 0,
    CreditCardRef INTEGER DEFAULT 0,
    VouchersPaid MONEY DEFAULT 0,
    Vouchers2Paid MONEY DEFAULT 0,
    Vouchers3Paid MONEY DEFAULT 0,
    Vouchers4Paid MONEY DEFAULT 0,
    Vouchers5Paid MONEY DEFAULT 0,
    Vouchers1Label NCTEXT NOT NULL DEFAULT '',
    Vouchers2Label NCTEXT NOT NULL DEFAULT '',
    Vouchers3Label NCTEXT NOT NULL DEFAULT '',
    Vouchers4Label NCTEXT NOT NULL DEFAULT '',
    Vouchers5Label NCTEXT NOT NULL DEFAULT ''
);

CREATE INDEX ix_Transactions_DateTrn ON Transactions (DateTrn);
CREATE INDEX ix_Transactions_CourseRef ON Transactions (CourseRef, ContactRef);
CREATE INDEX ix_Transactions_ContactRef ON Transactions (ContactRef);

-- Card payments. PaymentCleared is 0
-- when logged and -1 once cleared. Dates YYYYMMDD.
CREATE TABLE CreditCardTransaction (
    CreditCardRef AUTOKEY,
    CourseRef INTEGER NOT NULL,
    ContactRef INTEGER NOT NULL,
    DateTrn INTEGER DEFAULT 0,
    AmountPaid MONEY DEFAULT 0,
    CardHolderName NCTEXT NOT NULL DEFAULT '',
    CardHolderAddr NCTEXT NOT NULL DEFAULT '',
    CardType NCTEXT NOT NULL DEFAULT '',
    CardNumber NCTEXT NOT NULL DEFAULT '',
    CardValidFrom INTEGER DEFAULT 0,
    CardValidTo INTEGER DEFAULT 0,
    CardIssueNo NCTEXT NOT NULL DEFAULT '',
    PaymentCleared INTEGER DEFAULT 0,
    VCode NCTEXT NOT NULL DEFAULT ''
);

CREATE INDEX ix_CreditCardTransaction_DateTrn ON CreditCardTransaction (DateTrn);
CREATE INDEX ix_CreditCardTransaction_CourseRef ON CreditCardTransaction (CourseRef, ContactRef);
CREATE INDEX ix_CreditCardTransaction_ContactRef ON CreditCardTransaction (ContactRef);

-- Contacts waiting for a place. LatestDate YYYYMMDD.
CREATE TABLE WaitingList (
    CourseRef INTEGER NOT NULL,
    ContactRef INTEGER NOT NULL,
    Keywords NCTEXT NOT NULL DEFAULT '',
    LatestDate INTEGER DEFAULT 0
);

CREATE UNIQUE INDEX ux_WaitingList_Pair ON WaitingList (CourseRef, ContactRef);
CREATE INDEX ix_WaitingList_ContactRef ON WaitingList (ContactRef);


-- ---------------------------------------------------------------------------
-- Assessments and awards
-- ---------------------------------------------------------------------------

-- Row 1 of ExamName and ExamType stands for "no subject" and "no type".
CREATE TABLE ExamName (
    ExamNameRef AUTOKEY,
    Name NCTEXT NOT NULL DEFAULT '',
    ReferenceID NCTEXT NOT NULL DEFAULT '',
    CONSTRAINT uq_ExamName_Name UNIQUE (Name, ReferenceID)
);

INSERT INTO ExamName (ExamNameRef, Name, ReferenceID) VALUES (1, '', '');

CREATE TABLE ExamType (
    ExamTypeRef AUTOKEY,
    Type NCTEXT NOT NULL DEFAULT '',
    ReferenceID NCTEXT NOT NULL DEFAULT '',
    CONSTRAINT uq_ExamType_Type UNIQUE (Type, ReferenceID)
);

INSERT INTO ExamType (ExamTypeRef, Type, ReferenceID) VALUES (1, '', '');

-- Assessments with ten grade bands: a result of at least ScoreAboveN reaches
-- band N, which gives AwardGradeN. Subject, type and venue 1 mean none;
-- OrganRef 1 is no organisation. Dates YYYYMMDD.
CREATE TABLE Exam (
    ExamRef AUTOKEY,
    ExamName NCTEXT NOT NULL DEFAULT '',
    ReferenceID NCTEXT NOT NULL DEFAULT '',
    ExamNameRef INTEGER DEFAULT 1,
    ExamTypeRef INTEGER DEFAULT 1,
    OrganRef INTEGER DEFAULT 1,
    VenueRef INTEGER DEFAULT 1,
    DateFrom INTEGER DEFAULT 0,
    DateTo INTEGER DEFAULT 0,
    ResultFormat NCTEXT NOT NULL DEFAULT '',
    Notes NCTEXT NOT NULL DEFAULT '',
    ScoreAbove0 DOUBLE PRECISION DEFAULT 0,
    ScoreAbove1 DOUBLE PRECISION DEFAULT 0,
    ScoreAbove2 DOUBLE PRECISION DEFAULT 0,
    ScoreAbove3 DOUBLE PRECISION DEFAULT 0,
    ScoreAbove4 DOUBLE PRECISION DEFAULT 0,
    ScoreAbove5 DOUBLE PRECISION DEFAULT 0,
    ScoreAbove6 DOUBLE PRECISION DEFAULT 0,
    ScoreAbove7 DOUBLE PRECISION DEFAULT 0,
    ScoreAbove8 DOUBLE PRECISION DEFAULT 0,
    ScoreAbove9 DOUBLE PRECISION DEFAULT 0,
    AwardGrade0 NCTEXT NOT NULL DEFAULT '',
    AwardGrade1 NCTEXT NOT NULL DEFAULT '',
    AwardGrade2 NCTEXT NOT NULL DEFAULT '',
    AwardGrade3 NCTEXT NOT NULL DEFAULT '',
    AwardGrade4 NCTEXT NOT NULL DEFAULT '',
    AwardGrade5 NCTEXT NOT NULL DEFAULT '',
    AwardGrade6 NCTEXT NOT NULL DEFAULT '',
    AwardGrade7 NCTEXT NOT NULL DEFAULT '',
    AwardGrade8 NCTEXT NOT NULL DEFAULT '',
    AwardGrade9 NCTEXT NOT NULL DEFAULT ''
);

CREATE UNIQUE INDEX ux_Exam_ExamName ON Exam (ExamName, ReferenceID);
CREATE INDEX ix_Exam_ExamNameRef ON Exam (ExamNameRef);
CREATE INDEX ix_Exam_ExamTypeRef ON Exam (ExamTypeRef);
CREATE INDEX ix_Exam_VenueRef ON Exam (VenueRef);
CREATE INDEX ix_Exam_OrganRef ON Exam (OrganRef);

-- The assessments of a course.
CREATE TABLE CourseExams (
    CourseRef INTEGER NOT NULL,
    ExamRef INTEGER NOT NULL
);

CREATE UNIQUE INDEX ux_CourseExams_Pair ON CourseExams (CourseRef, ExamRef);
CREATE INDEX ix_CourseExams_ExamRef ON CourseExams (ExamRef);

-- Candidates of an assessment on a course, with their results.
CREATE TABLE StudentExams (
    CourseRef INTEGER NOT NULL,
    ExamRef INTEGER NOT NULL,
    ContactRef INTEGER NOT NULL,
    ExamResult DOUBLE PRECISION DEFAULT 0,
    EstimatedResult DOUBLE PRECISION DEFAULT 0,
    ResultFormat NCTEXT NOT NULL DEFAULT '',
    Notes NCTEXT NOT NULL DEFAULT '',
    AwardGrade NCTEXT NOT NULL DEFAULT ''
);

CREATE UNIQUE INDEX ux_StudentExams_Candidate ON StudentExams (CourseRef, ExamRef, ContactRef);
CREATE INDEX ix_StudentExams_ExamRef ON StudentExams (ExamRef);
CREATE INDEX ix_StudentExams_ContactRef ON StudentExams (ContactRef);

-- Awards. ReportRef is the certificate template document, 0 for none. Board
-- is the OrganRef of the awarding body, 0 for none.
CREATE TABLE AwardNames (
    AwardRef AUTOKEY,
    AwardName NCTEXT NOT NULL DEFAULT '',
    ReferenceID NCTEXT NOT NULL DEFAULT '',
    Notes NCTEXT NOT NULL DEFAULT '',
    ReportRef INTEGER DEFAULT 0,
    Board INTEGER DEFAULT 0,
    CONSTRAINT uq_AwardNames_AwardName UNIQUE (AwardName, ReferenceID)
);

CREATE INDEX ix_AwardNames_Board ON AwardNames (Board);

-- The awards an assessment leads to.
CREATE TABLE Awards (
    ExamRef INTEGER NOT NULL,
    AwardRef INTEGER NOT NULL
);

CREATE UNIQUE INDEX ux_Awards_Pair ON Awards (ExamRef, AwardRef);
CREATE INDEX ix_Awards_AwardRef ON Awards (AwardRef);

-- Awards issued to contacts. IssueDate YYYYMMDD. IssueNo counts the issues of
-- one award to one contact: 1 for the first, 2 for a re-issue, and so on.
CREATE TABLE IssuedAwards (
    ContactRef INTEGER NOT NULL,
    AwardRef INTEGER NOT NULL,
    IssueDate INTEGER DEFAULT 0,
    IssueNo INTEGER DEFAULT 1
);

CREATE UNIQUE INDEX ux_IssuedAwards_Issue ON IssuedAwards (ContactRef, AwardRef, IssueNo);

CREATE INDEX ix_IssuedAwards_ContactRef ON IssuedAwards (ContactRef, AwardRef);
CREATE INDEX ix_IssuedAwards_AwardRef ON IssuedAwards (AwardRef);

-- A frozen copy of each issued award: texts as they stood at issue, so later
-- changes to the contact or the award leave it alone.
CREATE TABLE Audit_AwardsIssued (
    ContactRef INTEGER NOT NULL,
    AwardRef INTEGER NOT NULL,
    Designation NCTEXT NOT NULL DEFAULT '',
    FirstName NCTEXT NOT NULL DEFAULT '',
    LastName NCTEXT NOT NULL DEFAULT '',
    Address1 NCTEXT NOT NULL DEFAULT '',
    Address2 NCTEXT NOT NULL DEFAULT '',
    Address3 NCTEXT NOT NULL DEFAULT '',
    Address4 NCTEXT NOT NULL DEFAULT '',
    City NCTEXT NOT NULL DEFAULT '',
    County NCTEXT NOT NULL DEFAULT '',
    Postcode NCTEXT NOT NULL DEFAULT '',
    Country NCTEXT NOT NULL DEFAULT '',
    Award NCTEXT NOT NULL DEFAULT '',
    AwardIssueRef NCTEXT NOT NULL DEFAULT '',
    AwardIssueDate NCTEXT NOT NULL DEFAULT '',
    AwardNotes NCTEXT NOT NULL DEFAULT ''
);

CREATE INDEX ix_Audit_AwardsIssued_ContactRef ON Audit_AwardsIssued (ContactRef);

-- The document library: documents, files and web addresses by name; row 1 is
-- the placeholder for no certificate and is never listed. Filename is what
-- the document opens.
CREATE TABLE Reports (
    ReportRef AUTOKEY,
    ReportName NCTEXT NOT NULL DEFAULT '',
    Filename NCTEXT NOT NULL DEFAULT '',
    SQLstring NCTEXT NOT NULL DEFAULT ''
);

CREATE UNIQUE INDEX ux_Reports_ReportName ON Reports (ReportName);
-- The document trees read the named documents in their order from this index.
CREATE INDEX ix_Reports_Listed ON Reports (ReportName, ReportRef, Filename) WHERE ReportName <> '';

INSERT INTO Reports (ReportRef, ReportName) VALUES (1, '');

-- Document folders, a tree; Parent 0 is a top-level folder. A label is unique
-- among the folders of one parent.
CREATE TABLE ReportHierarchy (
    HRef AUTOKEY,
    Label NCTEXT NOT NULL DEFAULT '',
    Parent INTEGER NOT NULL DEFAULT 0,
    Description NCTEXT NOT NULL DEFAULT '',
    CONSTRAINT uq_ReportHierarchy_Label UNIQUE (Parent, Label)
);

-- The folders a document is filed in; ReportHierarchyRef 0 is the root.
CREATE TABLE ReportRelationships (
    ReportRef INTEGER NOT NULL,
    ReportHierarchyRef INTEGER NOT NULL DEFAULT 0
);

CREATE UNIQUE INDEX ux_ReportRelationships_Pair ON ReportRelationships (ReportRef, ReportHierarchyRef);
CREATE INDEX ix_ReportRelationships_Folder ON ReportRelationships (ReportHierarchyRef);
