// Word lists of the export generator: names, places, structure types and remark phrases that
// give the generated records the shapes of real register data (ASCII only; the generator adds
// code page 1252 characters itself where it is asked for edge cases).
#pragma once

#include <string_view>

namespace pylorak::gen {

// A state or territory: code, a few cities (at most 20 characters), the centre of its area in
// degrees (north and east positive), the spread of positions around it in degrees, the first
// three ZIP digits and a telephone area code.
struct Place {
  // Views string literals, which live as long as the program, so copying or storing a Place never
  // leaves it dangling.
  std::string_view state;
  // Indexed with r.Below(4), so all four slots must be filled. A city name doesn't identify its
  // state: ROCHESTER is under NY and MN, SPRINGFIELD under IL and MO.
  std::string_view cities[4];
  // MakeRegistration offsets this by at most half the spread, then multiplies by 36,000 to get
  // tenths of arc seconds. TX, at 31.0 with spread 4.0, gives 29.0 to 33.0 degrees, stored as
  // 1,044,000 to 1,188,000. AS is south of the equator, so negative values occur.
  double lat;
  // Offset by at most 0.7 of the spread: TX runs from -101.8 to -96.2 degrees. GU and MP are east
  // of Greenwich, so code using this must not assume a negative sign.
  double lon;
  // Scaled differently for latitude and longitude, so positions fill a rectangle around the centre
  // and are not tested against the real border. Small values keep island positions near their
  // islands.
  double spread;
  // Must stay text of exactly three digits: MakeParty appends two more, and sometimes another
  // four, so "009" has to keep its zeros to give a ZIP such as 00907.
  std::string_view zip3;
  // MakeParty appends seven digits, the first of them 2 or higher, to make a ten-digit number such
  // as 7132000000.
  std::string_view areaCode;
};

// Order matters: the first 23 rows are the states, the last four the territories. MakeRegistration
// splits the table at kStates, taking a state about 985 times in 1000, and MakeParty draws home
// addresses from the first 23 by a literal of its own. Adding a state means inserting it before PR
// and raising both numbers, otherwise HI slides into the territory group. Registrations keep
// pointers into this table.
inline constexpr Place kPlaces[] = {
    {"TX", {"HOUSTON", "SAN ANTONIO", "DALLAS", "LUBBOCK"}, 31.0, -99.0, 4.0, "770", "713"},
    {"CA", {"LOS ANGELES", "FRESNO", "SACRAMENTO", "SAN DIEGO"}, 36.5, -119.5, 3.0, "900", "213"},
    {"FL", {"MIAMI", "ORLANDO", "TAMPA", "TALLAHASSEE"}, 28.0, -82.0, 2.5, "331", "305"},
    {"NY", {"ALBANY", "BUFFALO", "ROCHESTER", "SYRACUSE"}, 42.8, -75.5, 1.5, "122", "518"},
    {"PA", {"PITTSBURGH", "HARRISBURG", "ERIE", "SCRANTON"}, 40.9, -77.6, 1.2, "171", "717"},
    {"IL", {"SPRINGFIELD", "PEORIA", "CHICAGO", "ROCKFORD"}, 40.0, -89.2, 1.8, "627", "217"},
    {"OH", {"COLUMBUS", "DAYTON", "TOLEDO", "AKRON"}, 40.3, -82.8, 1.3, "432", "614"},
    {"GA", {"ATLANTA", "MACON", "SAVANNAH", "AUGUSTA"}, 32.7, -83.4, 1.5, "303", "404"},
    {"NC", {"RALEIGH", "CHARLOTTE", "GREENSBORO", "ASHEVILLE"}, 35.5, -79.4, 1.5, "276", "919"},
    {"MI", {"LANSING", "DETROIT", "GRAND RAPIDS", "FLINT"}, 43.6, -84.7, 1.8, "489", "517"},
    {"VA", {"RICHMOND", "NORFOLK", "ROANOKE", "LYNCHBURG"}, 37.6, -78.6, 1.4, "232", "804"},
    {"WA", {"SEATTLE", "SPOKANE", "TACOMA", "YAKIMA"}, 47.4, -120.5, 1.8, "981", "206"},
    {"AZ", {"PHOENIX", "TUCSON", "FLAGSTAFF", "YUMA"}, 34.2, -111.7, 2.0, "850", "602"},
    {"CO", {"DENVER", "PUEBLO", "GRAND JUNCTION", "GREELEY"}, 39.0, -105.5, 1.8, "802", "303"},
    {"MN", {"MINNEAPOLIS", "DULUTH", "ROCHESTER", "ST CLOUD"}, 46.0, -94.3, 2.0, "554", "612"},
    {"MO", {"JEFFERSON CITY", "ST LOUIS", "SPRINGFIELD", "JOPLIN"}, 38.4, -92.5, 1.6, "651", "573"},
    {"LA", {"BATON ROUGE", "SHREVEPORT", "LAFAYETTE", "MONROE"}, 31.0, -92.0, 1.3, "708", "225"},
    {"OK", {"OKLAHOMA CITY", "TULSA", "LAWTON", "ENID"}, 35.5, -97.5, 1.5, "731", "405"},
    {"KS", {"TOPEKA", "WICHITA", "SALINA", "DODGE CITY"}, 38.5, -98.4, 1.6, "666", "785"},
    {"NM", {"SANTA FE", "ALBUQUERQUE", "LAS CRUCES", "ROSWELL"}, 34.4, -106.1, 1.8, "875", "505"},
    {"MT", {"HELENA", "BILLINGS", "MISSOULA", "GREAT FALLS"}, 46.9, -109.6, 2.5, "596", "406"},
    {"AK", {"ANCHORAGE", "FAIRBANKS", "JUNEAU", "NOME"}, 62.0, -150.0, 5.0, "995", "907"},
    {"HI", {"HONOLULU", "HILO", "KAHULUI", "LIHUE"}, 20.8, -157.0, 1.0, "968", "808"},
    {"PR", {"SAN JUAN", "PONCE", "MAYAGUEZ", "ARECIBO"}, 18.2, -66.5, 0.4, "009", "787"},
    {"GU", {"HAGATNA", "DEDEDO", "TAMUNING", "YIGO"}, 13.45, 144.8, 0.1, "969", "671"},
    {"MP", {"SAIPAN", "TINIAN", "ROTA", "GARAPAN"}, 15.2, 145.7, 0.1, "969", "670"},
    {"AS", {"PAGO PAGO", "TAFUNA", "LEONE", "FAGATOGO"}, -14.3, -170.7, 0.1, "967", "684"},
};

inline constexpr std::string_view kFirstNames[] = {
    "JOHN",      "MARY",    "ROBERT",      "PATRICIA", "JAMES",  "LINDA",    "MICHAEL", "BARBARA", "WILLIAM",
    "ELIZABETH", "DAVID",   "JENNIFER",    "RICHARD",  "MARIA",  "CHARLES",  "SUSAN",   "JOSEPH",  "MARGARET",
    "THOMAS",    "DOROTHY", "CHRISTOPHER", "LISA",     "DANIEL", "NANCY",    "PAUL",    "KAREN",   "MARK",
    "BETTY",     "DONALD",  "HELEN",       "GEORGE",   "SANDRA", "KENNETH",  "DONNA",   "STEVEN",  "CAROL",
    "EDWARD",    "RUTH",    "BRIAN",       "SHARON",   "RONALD", "MICHELLE", "ANTHONY", "LAURA",   "KEVIN",
    "SARAH",     "JASON",   "KIMBERLY",    "JEFFREY",  "DEBORAH"};

inline constexpr std::string_view kLastNames[] = {"SMITH",    "JOHNSON",   "WILLIAMS",
                                                  "BROWN",    "JONES",     "GARCIA",
                                                  "MILLER",   "DAVIS",     "RODRIGUEZ",
                                                  "MARTINEZ", "HERNANDEZ", "LOPEZ",
                                                  "GONZALEZ", "WILSON",    "ANDERSON",
                                                  "THOMAS",   "TAYLOR",    "MOORE",
                                                  "JACKSON",  "MARTIN",    "LEE",
                                                  "PEREZ",    "THOMPSON",  "WHITE",
                                                  "HARRIS",   "SANCHEZ",   "CLARK",
                                                  "RAMIREZ",  "LEWIS",     "ROBINSON",
                                                  "WALKER",   "YOUNG",     "ALLEN",
                                                  "KING",     "WRIGHT",    "SCOTT",
                                                  "TORRES",   "NGUYEN",    "HILL",
                                                  "FLORES",   "GREEN",     "ADAMS",
                                                  "NELSON",   "BAKER",     "HALL",
                                                  "RIVERA",   "CAMPBELL",  "MITCHELL",
                                                  "CARTER",   "ROBERTS",   "VANDERHOOGSTRATEN"};

// About 4 percent of parties get one, companies included. It stays in its own field and isn't part
// of an individual's composed entityName.
inline constexpr std::string_view kSuffixes[] = {"JR", "SR", "II", "III", "IV"};

inline constexpr std::string_view kCompanyStems[] = {
    "AMERICAN", "PINNACLE", "SUMMIT",     "CROWN",      "VERTICAL",  "MERIDIAN",  "PIONEER",
    "HORIZON",  "LIBERTY",  "FRONTIER",   "EAGLE",      "CARDINAL",  "PRAIRIE",   "COASTAL",
    "MOUNTAIN", "VALLEY",   "GULF",       "NORTHERN",   "SOUTHERN",  "CENTRAL",   "ATLANTIC",
    "PACIFIC",  "KEYSTONE", "HERITAGE",   "SKYLINE",    "BEACON",    "APEX",      "UNITED",
    "NATIONAL", "REGIONAL", "TRI-COUNTY", "BLUE RIDGE", "RED RIVER", "LONE STAR", "SILVER STATE"};

inline constexpr std::string_view kCompanyKinds[] = {
    "TOWER",    "TOWERS",     "COMMUNICATIONS", "WIRELESS", "BROADCASTING",         "TELEPHONE",
    "RADIO",    "MEDIA",      "INFRASTRUCTURE", "SITES",    "ELECTRIC COOPERATIVE", "TELEVISION",
    "CELLULAR", "STRUCTURES", "HOLDINGS"};

inline constexpr std::string_view kCompanyForms[] = {"LLC", "INC",     "CORP", "LP",
                                                     "CO",  "COMPANY", "LTD",  "INC."};

inline constexpr std::string_view kStreetNames[] = {"MAIN",
                                                    "OAK",
                                                    "MAPLE",
                                                    "CEDAR",
                                                    "ELM",
                                                    "PINE",
                                                    "WASHINGTON",
                                                    "LAKE",
                                                    "HILL",
                                                    "PARK",
                                                    "RIDGE",
                                                    "CHURCH",
                                                    "MILL",
                                                    "RIVER",
                                                    "SPRING",
                                                    "HIGHLAND",
                                                    "FOREST",
                                                    "COUNTY ROAD 12",
                                                    "STATE HIGHWAY 7",
                                                    "FARM ROAD 1960",
                                                    "OLD MILL",
                                                    "TOWER",
                                                    "INDUSTRIAL",
                                                    "COMMERCE",
                                                    "AIRPORT"};

inline constexpr std::string_view kStreetKinds[] = {"ST",   "AVE",  "RD",  "DR",  "LN",
                                                    "BLVD", "PKWY", "HWY", "WAY", "CT"};

inline constexpr std::string_view kTitles[] = {"PRESIDENT",
                                               "VICE PRESIDENT",
                                               "GENERAL MANAGER",
                                               "DIRECTOR OF ENGINEERING",
                                               "CONSULTING ENGINEER",
                                               "OWNER",
                                               "MANAGER, SITE DEVELOPMENT",
                                               "ATTORNEY",
                                               "REGULATORY SPECIALIST",
                                               "CHIEF ENGINEER",
                                               "MANAGER, REAL ESTATE AND REGULATORY"};

inline constexpr std::string_view kStructureTypes[] = {
    "TOWER", "TOWER", "TOWER", "GTOWER", "GTOWER", "LTOWER", "MTOWER", "POLE",
    "MAST",  "BANT",  "BTWR",  "BPIPE",  "BMAST",  "BPOLE",  "NNTANK", "TANK",
    "SIGN",  "UPOLE", "STACK", "BRIDG",  "RIG",    "SILO",   "TREE"};

// Weighted by repetition too: NE has 3 of 9 slots, MD 2, the others one.
inline constexpr std::string_view kPurposes[] = {"NE", "NE", "NE", "MD", "MD", "DA", "AM", "NT", "DU"};

inline constexpr std::string_view kHistory[] = {"APPLICATION RECEIVED",
                                                "REGISTRATION GRANTED",
                                                "CONSTRUCTION NOTIFICATION RECEIVED",
                                                "REGISTRATION MODIFIED",
                                                "OWNERSHIP CHANGE",
                                                "FAA DETERMINATION RECEIVED",
                                                "APPLICATION ACCEPTED",
                                                "ENVIRONMENTAL NOTICE POSTED",
                                                "PUBLIC NOTICE ISSUED",
                                                "REGISTRATION AMENDED",
                                                "DISMANTLEMENT NOTIFICATION RECEIVED",
                                                "ADMINISTRATIVE UPDATE",
                                                "LETTER SENT TO OWNER",
                                                "RETURNED FOR CORRECTION",
                                                "PAINTING AND LIGHTING REQUIREMENTS CHANGED"};

// RMK fills 3 of 7 slots.
inline constexpr std::string_view kRemarkTypes[] = {"RMK", "RMK", "RMK", "AMD", "ENV", "INT", "DIS"};

inline constexpr std::string_view kRemarkPhrases[] = {
    "The structure is located on a ridge",
    "approximately 2.5 miles northeast of the town center",
    "owner requests correction of the coordinates to NAD83",
    "per the FAA determination of no hazard",
    "the antenna structure will be painted and lighted in accordance with the FAA chapters listed",
    "existing structure, no change in height",
    "replaces the structure destroyed by storm damage",
    "collocation of additional antennas is planned",
    "the site access road crosses private land",
    "lighting outages shall be reported to the FAA within 30 minutes",
    "environmental assessment filed with the application",
    "height above ground includes appurtenances",
    "the registrant certifies that the structure is not in a wilderness area",
    "historic preservation review completed",
    "construction completed ahead of schedule",
    "coordinates verified by survey",
    "ownership transferred under the asset purchase agreement"};

inline constexpr std::string_view kConditions[] = {
    "FAA Chapters 4, 8 (Flood Lights)",
    "FAA Chapters 4, 5 (Red)",
    "FAA Chapters 4, 12 (Dual Red and Medium White)",
    "Marking and lighting shall conform to FAA Advisory Circular 70/7460-1K",
    "The tower must be painted and lighted as specified",
    "Notify the FAA of any lighting outage",
    "Obstruction lights must be inspected every 24 hours",
    "No change to the structure without a new determination",
    "Environmental condition: protect migratory birds",
    "Pending completion of the environmental review"};

inline constexpr std::string_view kShortConditions[] = {"FAA Chapters 4, 5 (Red)",
                                                        "FAA Chapters 4, 8 (Flood Lights)",
                                                        "FAA Chapters 4, 6 (White)",
                                                        "FAA Chapters 4, 12",
                                                        "FAA Chapters 3, 4, 5",
                                                        "FAA Chapter 13",
                                                        "Paint only",
                                                        "Lighting: red",
                                                        "Dual lighting",
                                                        "FAA Chapters 4, 7 (Dual)",
                                                        "No marking required",
                                                        "Notify FAA of outages"};

inline constexpr std::string_view kLighting[] = {"Red lights at top and midpoints",
                                                 "White strobes, daytime and nighttime",
                                                 "Dual lighting, red and white",
                                                 "Painted orange and white, red obstruction lights",
                                                 "None required",
                                                 "Medium intensity white strobes",
                                                 "Red obstruction lights at top only"};

// Today's layout only: the marking and lighting text, the entity type text.
inline constexpr std::string_view kMarkLight[] = {
    "Red obstruction lights", "Medium intensity white", "Dual red and medium intensity white",
    "High intensity white", "Painted aviation orange and white"};
inline constexpr std::string_view kEntityTypeTexts[] = {"Licensee", "Owner", "Contact", "Registrant"};

// The final letter is the circular's revision. One kConditions text names revision K itself, so a
// separate pick here may differ from it.
inline constexpr std::string_view kCircular[] = {"70/7460-1K", "70/7460-1J", "70/7460-1H", "70/7460-1L", ""};

inline constexpr std::string_view kRegions[] = {"ASW", "AWP", "ASO", "AEA", "AGL",
                                                "ACE", "ANM", "AAL", "ANE"};

}  // namespace pylorak::gen
