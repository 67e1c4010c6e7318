/*
 * Holds the catalogues of the built-in functions of the script language and finds a function by
 * the word written in a script. Constant rows are converted once, on first use, into vectors that
 * the lookups scan from the top, and the answer is the row's position or -1. That position is the
 * function's number within its own library, so the order of the rows is part of the contract. The
 * general library also accepts abbreviated names, while the accounting and spreadsheet libraries
 * need the full name. Words must arrive in upper case, because the comparisons are case-sensitive.
 */
#include "script/functions.h"

namespace {

// One catalogue row in a form that needs no construction at run time: only literals and small
// integers. The row carries no number of its own. Its number is its place in the array, and the
// trailing comments merely show it. Inserting a row before VAL would turn VAL from 2 into 3 and
// shift all the rows after it, so a new function that must not disturb existing numbers belongs at
// the end of its array.
struct RawFunction {
    // Stored as the bytes of the source text and decoded as UTF-8 in Build, so the file has to
    // stay in UTF-8 for the Cyrillic names to match. Names are written in upper case, since the
    // lookups do not fold case.
    const char* name;
    // An alternative spelling, often the same function in the other language, with equal standing
    // in the lookups. Rows without one hold an empty text, which the lookups must never treat as a
    // match. Some rows repeat the first name here, which changes nothing in the result.
    const char* name2;
    // Carried over to the finished table as it is. The lookups do not read it, so two rows of
    // different groups still compete for the same word by their order alone.
    std::uint16_t group;
    // Together with maxArgs this describes the accepted argument count: SUBSTR has 2 and 3, so its
    // third argument may be left out, and PI has 0 and 0. The lookups ignore both numbers, so a
    // word is found however many arguments the call has.
    std::uint16_t minArgs;
    // Equal to minArgs for a function with a fixed count, such as CHRTRAN with 3 and 3. Functions
    // taking a list have a finite ceiling instead of an open end: MAX takes 2 to 50. It must not
    // be lower than minArgs, or no count would fit the row.
    std::uint16_t maxArgs;
    // Used as a flag, 0 or 1. In this file only rows of the general library set it.
    std::uint8_t marked;
};

// The general library: numbers, bits, texts and code pages, dates, files and the system, dialogs and form
// fields, tables. Name, second name, group, fewest and most arguments, marked for the help list.
const RawFunction kGeneral[] = {
    {"MAX", "МАКС", 1, 2, 50, 0},  // 0
    {"MIN", "МИН", 1, 2, 50, 0},  // 1
    {"VAL", "", 2, 1, 1, 1},  // 2
    {"SIN", "", 1, 1, 1, 0},  // 3
    {"COS", "", 1, 1, 1, 0},  // 4
    {"FILE", "FILEEXISTS", 4, 1, 1, 0},  // 5
    {"IIF", "", 0, 3, 3, 1},  // 6
    {"DTOC", "", 3, 1, 2, 1},  // 7
    {"CTOD", "", 3, 1, 1, 1},  // 8
    {"ABS", "", 1, 1, 1, 0},  // 9
    {"SQRT", "", 1, 1, 1, 0},  // 10
    {"ROUND", "", 1, 1, 2, 0},  // 11
    {"INT", "", 1, 1, 1, 0},  // 12
    {"ARCTAN", "ATAN", 1, 1, 1, 0},  // 13
    {"TAN", "TG", 1, 1, 1, 0},  // 14
    {"ASC", "", 2, 1, 1, 0},  // 15
    {"AT", "", 2, 2, 3, 1},  // 16
    {"ATC", "", 2, 2, 3, 0},  // 17
    {"CHR", "", 2, 1, 1, 1},  // 18
    {"DATE", "", 3, 0, 1, 1},  // 19
    {"CMONTH", "МЕСЯЦРУС", 3, 1, 2, 0},  // 20
    {"DAY", "", 3, 1, 1, 1},  // 21
    {"MONTH", "", 3, 1, 1, 1},  // 22
    {"YEAR", "ГОД", 3, 1, 1, 1},  // 23
    {"GOMONTH", "ПЛЮСМЕС", 3, 2, 2, 0},  // 24
    {"DOW", "", 3, 1, 1, 0},  // 25
    {"CDOW", "", 3, 1, 1, 0},  // 26
    {"DTOS", "", 3, 1, 2, 1},  // 27
    {"LEFT", "", 2, 2, 2, 1},  // 28
    {"RIGHT", "", 2, 2, 2, 1},  // 29
    {"SUBSTR", "", 2, 2, 3, 1},  // 30
    {"PADC", "", 2, 2, 3, 1},  // 31
    {"PADL", "", 2, 2, 3, 1},  // 32
    {"PADR", "", 2, 2, 3, 1},  // 33
    {"REPLICATE", "", 2, 2, 3, 0},  // 34
    {"ALLTRIM", "", 2, 1, 1, 1},  // 35
    {"LTRIM", "", 2, 1, 1, 0},  // 36
    {"RTRIM", "TRIM", 2, 1, 1, 1},  // 37
    {"SPACE", "", 2, 1, 1, 0},  // 38
    {"TIME", "", 3, 0, 1, 1},  // 39
    {"LEN", "LENGTH", 2, 1, 1, 1},  // 40
    {"STR", "СТР", 1, 2, 3, 1},  // 41
    {"UPPER", "", 2, 1, 1, 1},  // 42
    {"LOWER", "", 2, 1, 1, 1},  // 43
    {"CEILING", "", 0, 1, 1, 0},  // 44
    {"FLOOR", "", 0, 1, 1, 0},  // 45
    {"EMPTY", "", 2, 1, 1, 1},  // 46
    {"PROPER", "", 2, 1, 1, 0},  // 47
    {"RAND", "", 0, 1, 1, 0},  // 48
    {"STUFF", "", 2, 4, 4, 0},  // 49
    {"CHRTRAN", "", 2, 3, 3, 0},  // 50
    {"STRTRAN", "", 2, 2, 5, 0},  // 51
    {"ISUPPER", "", 2, 1, 1, 0},  // 52
    {"ISLOWER", "", 2, 1, 1, 0},  // 53
    {"ISDIGIT", "", 2, 1, 1, 0},  // 54
    {"ISALPHA", "", 2, 1, 1, 0},  // 55
    {"MOD", "", 0, 2, 2, 0},  // 56
    {"OCCURS", "", 2, 2, 2, 0},  // 57
    {"PI", "", 1, 0, 0, 0},  // 58
    {"SECONDS", "", 3, 0, 0, 0},  // 59
    {"SIGN", "", 0, 1, 1, 0},  // 60
    {"TRANSFORM", "", 1, 2, 2, 1},  // 61
    {"DISKSPACE", "", 4, 0, 1, 0},  // 62
    {"DMY", "", 3, 1, 1, 0},  // 63
    {"MDY", "", 3, 1, 1, 0},  // 64
    {"LOG", "LN", 1, 1, 1, 0},  // 65
    {"LOG10", "", 1, 1, 1, 0},  // 66
    {"EXP", "", 1, 1, 1, 0},  // 67
    {"LOG2", "", 1, 1, 1, 0},  // 68
    {"NOT", "", 0, 1, 1, 0},  // 69
    {"CAPSLOCK", "", 4, 0, 1, 0},  // 70
    {"NUMLOCK", "", 4, 0, 1, 0},  // 71
    {"INSMODE", "", 4, 0, 1, 0},  // 72
    {"OS", "", 4, 0, 0, 0},  // 73
    {"BEEP", "", 4, 1, 1, 0},  // 74
    {"SHOWMESSAGE", "СООБЩЕНИЕ", 4, 1, 2, 0},  // 75
    {"MEMORY", "", 4, 0, 1, 0},  // 76
    {"STRZERO", "", 1, 2, 3, 1},  // 77
    {"ISLEAPYEAR", "", 3, 1, 1, 0},  // 78
    {"LOGN", "", 1, 2, 2, 0},  // 79
    {"RAT", "", 2, 2, 3, 1},  // 80
    {"BITXOR", "", 5, 2, 2, 0},  // 81
    {"DTOR", "", 1, 1, 1, 0},  // 82
    {"RTOD", "", 1, 1, 1, 0},  // 83
    {"BITAND", "", 5, 2, 2, 0},  // 84
    {"BITOR", "", 5, 2, 2, 0},  // 85
    {"BITNOT", "", 5, 1, 1, 0},  // 86
    {"BITCLEAR", "", 5, 2, 2, 0},  // 87
    {"BITLSHIFT", "", 5, 2, 2, 0},  // 88
    {"BITRSHIFT", "", 5, 2, 2, 0},  // 89
    {"BITSET", "", 5, 2, 2, 0},  // 90
    {"ASIN", "ARCSIN", 1, 1, 1, 0},  // 91
    {"ACOS", "ARCCOS", 1, 1, 1, 0},  // 92
    {"SINH", "", 1, 1, 1, 0},  // 93
    {"COSH", "", 1, 1, 1, 0},  // 94
    {"TANH", "", 1, 1, 1, 0},  // 95
    {"ATN2", "ARCTAN2", 1, 2, 2, 0},  // 96
    {"HYPOT", "", 1, 2, 2, 0},  // 97
    {"FACTOR", "", 1, 1, 1, 0},  // 98
    {"OLDYEAR", "КОЛЛЕТ", 3, 2, 2, 0},  // 99
    {"DAYMONTHCOUNT", "MONTHDAYS", 3, 0, 2, 0},  // 100
    {"MONTHCOUNT", "КОЛМЕС", 3, 2, 2, 0},  // 101
    {"WORD", "СЛОВО", 2, 2, 3, 0},  // 102
    {"LENGTHOFTIME", "ПЕРИОДВРЕМЕНИ", 3, 1, 2, 0},  // 103
    {"STRNONE", "", 1, 1, 1, 0},  // 104
    {"FILLSIMBOL", "", 2, 1, 2, 0},  // 105
    {"FCREATE", "", 4, 1, 2, 0},  // 106
    {"FWRITE", "", 4, 2, 2, 0},  // 107
    {"FPUTS", "", 4, 2, 2, 0},  // 108
    {"FSEEK", "", 4, 2, 4, 0},  // 109
    {"SUBNUM", "RETSUBSTR", 2, 2, 3, 0},  // 110
    {"NUMSUB", "", 2, 2, 3, 0},  // 111
    {"REPSUB", "", 2, 3, 4, 0},  // 112
    {"RENAME", "", 2, 2, 2, 0},  // 113
    {"FCLOSE", "", 2, 1, 1, 0},  // 114
    {"FINSERT", "", 2, 2, 2, 0},  // 115
    {"ANSITOOEM", "WINTODOS", 2, 1, 1, 0},  // 116
    {"OEMTOANSI", "DOSTOWIN", 2, 1, 1, 0},  // 117
    {"SELECT", "ВЫБРАТЬ", 6, 1, 5, 0},  // 118
    {"EOF", "КОНЕЦФАЙЛА", 6, 0, 1, 0},  // 119
    {"BOF", "НАЧАЛОФАЙЛА", 6, 0, 1, 0},  // 120
    {"SKIP", "", 6, 0, 2, 0},  // 121
    {"RECNO", "", 6, 0, 2, 0},  // 122
    {"RECCOUNT", "", 6, 0, 1, 0},  // 123
    {"GO", "", 6, 0, 2, 0},  // 124
    {"APPEND", "INSERT", 6, 0, 3, 0},  // 125
    {"SEEK", "НАЙТИ", 6, 1, 3, 0},  // 126
    {"ЦИФПРОП", "NUMPROP", 6, 1, 1, 0},  // 127
    {"SUMPROP", "СУМПРОП", 6, 1, 2, 0},  // 128
    {"VARNUMBER", "", 1, 4, 5, 0},  // 129
    {"SETFIELD", "УСТАНОВИТЬПОЛЕ", 1, 1, 3, 0},  // 130
    {"GETFIELD", "ПОЛУЧИТЬПОЛЕ", 1, 2, 3, 0},  // 131
    {"ISDIALOGUE", "ЕСТЬДИАЛОГ", 1, 0, 0, 0},  // 132
    {"ISITEMINSTR", "ЕСТЬЭЛЕМЕНТВСТРОКЕ", 1, 2, 3, 0},  // 133
    {"COLOR", "ЦВЕТ", 1, 1, 3, 0},  // 134
    {"PARAMETERS", "ПАРАМЕТРЫ", 1, 0, 0, 0},  // 135
    {"NOW", "DATETIME", 1, 0, 0, 0},  // 136
    {"FORMATDATETIME", "", 1, 1, 2, 0},  // 137
    {"GOTOP", "", 6, 0, 1, 0},  // 138
    {"GOBOTTOM", "", 6, 0, 1, 0},  // 139
    {"SETTABLE", "", 6, 1, 1, 0},  // 140
    {"DIALOGUE", "ASK", 6, 1, 1, 0},  // 141
    {"CURRENTID", "", 6, 1, 1, 0},  // 142
    {"CONVERTINCHTOMM", "INCHTOMM", 6, 1, 1, 0},  // 143
    {"CONVERTMMTOINCH", "MMTOINCH", 6, 1, 1, 0},  // 144
    {"CONVERTPXTOINCH", "PXTOINCH", 6, 1, 1, 0},  // 145
    {"CONVERTPXTOMM", "PXTOMM", 6, 1, 1, 0},  // 146
    {"CONVERTMMTOPX", "MMTOPX", 6, 1, 1, 0},  // 147
    {"CONVERTINCHTOPX", "INCHTOPX", 6, 1, 1, 0},  // 148
    {"FOPEN", "", 4, 1, 2, 0},  // 149
    {"FGETS", "", 4, 1, 1, 0},  // 150
    {"FREAD", "", 4, 2, 2, 0},  // 151
    {"FEOF", "", 4, 1, 1, 0},  // 152
    {"ISINTEGER", "", 4, 1, 1, 0},  // 153
    {"ISNUMBER", "", 4, 1, 1, 0},  // 154
    {"ISDATE", "", 4, 1, 2, 0},  // 155
    {"DELETEFILE", "", 4, 1, 1, 0},  // 156
    {"GETSYSTEMFOLDERPATH", "", 4, 0, 1, 0},  // 157
    {"DATABASE", "", 4, 0, 1, 0},  // 158
    {"FREPORT", "", 4, 1, 4, 0},  // 159
    {"LOCATE", "", 4, 2, 2, 0},  // 160
    {"DIRECTORY", "DIRECTORYEXISTS", 4, 1, 1, 0},  // 161
    {"DOSWIN", "DOSTOWIN", 4, 1, 1, 0},  // 162
    {"WINDOS", "WINTODOS", 4, 1, 1, 0},  // 163
    {"INITLIST", "INITLISTBOX", 4, 3, 3, 0},  // 164
    {"READLIST", "READLISTBOX", 4, 1, 1, 0},  // 165
    {"SECTOTIME", "", 4, 1, 1, 0},  // 166
    {"TIMETOSEC", "", 4, 1, 1, 0},  // 167
    {"TYPEFIELD", "", 2, 1, 2, 0},  // 168
    {"LENFIELD", "", 2, 1, 2, 0},  // 169
    {"EVAL", "ЗНАЧЕНИЕ", 2, 1, 2, 0},  // 170
    {"COUNTRECORDS", "RECORDS", 6, 1, 2, 0},  // 171
    {"QUERY", "", 6, 1, 3, 0},  // 172
    {"ISFIELD", "ЕСТЬПОЛЕ", 2, 1, 2, 0},  // 173
    {"ANSITOUTF8", "", 2, 1, 1, 0},  // 174
    {"UTF8TOANSI", "", 2, 1, 1, 0},  // 175
    {"GETCURRENTDIR", "CURDIR", 2, 0, 0, 0},  // 176
    {"SETCURRENTDIR", "CHDIR", 2, 1, 1, 0},  // 177
    {"CREATEDIR", "MKDIR", 2, 1, 1, 0},  // 178
    {"FULLPATH", "EXPANDFILENAME", 2, 1, 1, 0},  // 179
    {"ADDBS", "", 2, 1, 1, 0},  // 180
    {"DELBS", "DELETEBS", 2, 1, 1, 0},  // 181
    {"REMOVEDIR", "RMDIR", 2, 1, 1, 0},  // 182
    {"COPYFILE", "", 2, 2, 4, 0},  // 183
    {"GETDIR", "SELECTDIRECTORY", 2, 0, 2, 0},  // 184
    {"GETFILE", "SELECTFILE", 2, 0, 3, 0},  // 185
    {"GETPICT", "SELECTPICT", 2, 0, 3, 0},  // 186
    {"PUTFILE", "SAVEFILE", 2, 0, 3, 0},  // 187
    {"FDATE", "", 2, 1, 2, 0},  // 188
    {"FTIME", "", 2, 1, 1, 0},  // 189
    {"HOUR", "", 2, 1, 1, 0},  // 190
    {"MINUTE", "", 2, 1, 1, 0},  // 191
    {"SEC", "", 2, 1, 1, 0},  // 192
    {"WEEK", "", 2, 0, 1, 0},  // 193
    {"JUSTDRIVE", "EXTRACTFILEDRIVE", 2, 1, 1, 0},  // 194
    {"JUSTPATH", "EXTRACTFILEPATH", 2, 1, 1, 0},  // 195
    {"JUSTFNAME", "EXTRACTFILENAME", 2, 1, 1, 0},  // 196
    {"JUSTEXT", "EXTRACTFILEEXT", 2, 1, 1, 0},  // 197
    {"JUSTSTEM", "", 2, 1, 1, 0},  // 198
    {"ISVALIDDATE", "", 2, 3, 3, 0},  // 199
    {"DATEOF", "", 2, 1, 1, 0},  // 200
    {"REPLACE", "", 2, 4, 4, 0},  // 201
    {"CLEARREGHOUSES", "", 2, 1, 1, 0},  // 202
    {"ADDVALUES", "", 2, 4, 4, 0},  // 203
    {"FIND", "", 4, 2, 2, 0},  // 204
    {"NOWDATE", "", 4, 0, 1, 0},  // 205
    {"CHANGEFILEEXT", "", 4, 2, 2, 0},  // 206
};

// The accounting and database library.
const RawFunction kAccounting[] = {
    {"VARDATE", "", 1, 2, 2, 0},  // 0
    {"УСТДАТ", "SETDATE", 6, 1, 2, 0},  // 1
    {"ПОСТАВЩИК", "PROVIDER", 6, 1, 1, 0},  // 2
    {"ACCRUALS", "СУМНАЧ", 6, 0, 30, 0},  // 3
    {"АРХИВ", "ARCHIV", 6, 1, 2, 0},  // 4
    {"NAMEENUM", "ENUM", 6, 2, 3, 0},  // 5
    {"CHECKINN", "ПРОВИНН", 6, 1, 1, 0},  // 6
    {"CHECKPFC", "ПРОВСТРАХНОМ", 6, 1, 1, 0},  // 7
    {"ISFIELDDBF", "ISFIELDDBF", 2, 2, 2, 0},  // 8
    {"NAMEFILE", "ИМЯФАЙЛА", 2, 1, 1, 0},  // 9
    {"TEST", "ТЕСТ", 4, 1, 1, 0},  // 10
    {"CREATEDBF", "CREATE", 4, 3, 4, 0},  // 11
    {"APPENDDBF", "INSERTDBF", 4, 1, 1, 0},  // 12
    {"REPLACEDBF", "REPLACE", 4, 3, 3, 0},  // 13
    {"SHORTHAND", "SHORT", 2, 1, 2, 0},  // 14
    {"TITLEINFO", "TITLE", 4, 1, 1, 0},  // 15
    {"CREATETABLE", "СОЗДАТЬТАБЛИЦУ", 7, 2, 2, 0},  // 16
    {"SETWIDTHCOLUMNS", "УСТАНОВИТЬДЛИНУКОЛОНОК", 7, 1, 22, 0},  // 17
    {"INSERTROWS", "ДОБАВИТЬСТРОКИ", 7, 3, 3, 0},  // 18
    {"SETVALUECELL", "УСТАНОВИТЬЗНАЧЕНИЕЯЧЕЙКИ", 7, 4, 9, 0},  // 19
    {"SETALIGNCELL", "УСТАНОВИТЬВЫРАВНИВАНИЕЯЧЕЙКИ", 7, 4, 4, 0},  // 20
    {"SETCOLORBORDER", "УСТАНОВИТЬЦВЕТРАМКИ", 7, 2, 2, 0},  // 21
    {"DELETETABLES", "УДАЛИТЬТАБЛИЦЫ", 7, 0, 0, 0},  // 22
    {"KLADR", "КЛАДР", 6, 5, 9, 0},  // 23
    {"СУММАОПЛ", "СУМОПЛ", 6, 0, 30, 0},  // 24
    {"СУММАПЕР", "СУМПЕР", 6, 0, 30, 0},  // 25
    {"ТАРИФ", "TARIF", 6, 1, 1, 0},  // 26
    {"СУММАДОЛГА", "СУМДОЛГ", 6, 0, 0, 0},  // 27
    {"КОЛСЧЕТЧИКОВ", "КОЛСЧ", 6, 1, 1, 0},  // 28
    {"СЧЕТЧИК", "ПОКАЗАНИЯ", 6, 1, 3, 0},  // 29
    {"VOLUME", "КУБЫ", 6, 1, 2, 0},  // 30
    {"BALANCE", "САЛЬДО", 6, 0, 30, 0},  // 31
    {"СУММАОПЛУСЛ", "СУМОПЛУСЛ", 6, 2, 32, 0},  // 32
    {"КОДУСЛ", "КОДУСЛУГИ", 6, 1, 2, 0},  // 33
    {"ИМЯУСЛ", "ИМЯУСЛУГИ", 6, 1, 2, 0},  // 34
    {"ЕДИЗМ", "ЕДИЗ", 6, 1, 1, 0},  // 35
    {"READCONSTANT", "", 6, 1, 1, 0},  // 36
    {"WRITECONSTANT", "", 6, 2, 2, 0},  // 37
    {"ВСТАВИТЬФАЙЛ", "ВСТФАЙЛ", 6, 1, 1, 0},  // 38
    {"ИМЯЛЬГОТЫ", "NAMELGOT", 6, 1, 1, 0},  // 39
    {"CHECKUSL", "УСЛУГА", 6, 1, 1, 0},  // 40
    {"УСТАНОВИТЬНАЗВАНИЕКОЛОНКИ", "SETNAMECOLUMN", 6, 2, 2, 0},  // 41
    {"СУМОПЛПЕНИ", "SUMOPLPENI", 6, 0, 0, 0},  // 42
    {"УСТАНОВИТЬГРУППУКОЛОНКИ", "SETGROUPCOLUMN", 6, 2, 2, 0},  // 43
    {"КОДЕД", "КОДЕДИЗ", 6, 1, 1, 0},  // 44
    {"КОДУСЛСПР", "КОДУСЛУГИСПР", 6, 1, 2, 0},  // 45
    {"OPERATOR", "ОПЕРАТОР", 6, 1, 2, 0},  // 46
    {"SERVCOUNT", "КОЛУСЛ", 6, 0, 0, 0},  // 47
    {"ISCONSTANT", "", 6, 1, 1, 0},  // 48
    {"EVALDBF", "EVALDBF", 2, 2, 2, 0},  // 49
    {"SUMRESULTS", "СУМРЕЗ", 2, 4, 8, 0},  // 50
    {"GETRESULTS", "ДАТЬРЕЗ", 2, 3, 4, 0},  // 51
    {"CODPLAT", "КОДПЛАТ", 2, 1, 1, 0},  // 52
    {"ROWSRESULTS", "СТРРЕЗ", 2, 1, 1, 0},  // 53
    {"COLSRESULTS", "КОЛРЕЗ", 2, 1, 1, 0},  // 54
    {"COORDSRESULTS", "КООРРЕЗ", 2, 3, 3, 0},  // 55
    {"NAMEPLAT", "ИМЯПЛАТ", 2, 1, 1, 0},  // 56
    {"SETFONTCELL", "УСТАНОВИТЬФОНЯЧЕЙКИ", 7, 4, 4, 0},  // 57
    {"PAYSERV", "ОПЛУСЛ", 6, 1, 2, 0},  // 58
    {"ПРИЧПЕР", "REASKOR", 6, 1, 1, 0},  // 59
    {"LISTNACSERV", "СПНАЧУСЛ", 6, 0, 0, 0},  // 60
    {"DATEWORK", "ДАТАНАЧАЛАРАСЧЕТА", 6, 0, 1, 0},  // 61
    {"ADDSTR", "СЛОЖИТЬСТРОКИ", 6, 2, 2, 0},  // 62
    {"ISPAYSERV", "ЕСТЬВСПИСКЕОПЛАЧИВАЕМЫХУСЛУГ", 6, 1, 1, 0},  // 63
    {"LISTPERSERV", "СППЕРУСЛ", 6, 0, 1, 0},  // 64
    {"LISTSALSERV", "СПСАЛУСЛ", 6, 0, 0, 0},  // 65
    {"LISTPAYSERV", "СПОПЛУСЛ", 6, 0, 0, 0},  // 66
    {"ISNACSERV", "ЕСТЬВСПИСКЕНАЧИСЛЯЕМЫХУСЛУГ", 6, 1, 1, 0},  // 67
    {"ISREASON", "ЕСТЬВСПИСКЕПРИЧИНПЕРЕРАСЧЕТА", 6, 1, 1, 0},  // 68
    {"ISUSER", "ЕСТЬВСПИСКЕОПЕРАТОРОВ", 6, 1, 1, 0},  // 69
    {"ISBANK", "ЕСТЬВСПИСКЕБАНКОВ", 6, 1, 1, 0},  // 70
    {"MERGECELLS", "ОБЬЕДИНИТЬЯЧЕЙКИ", 7, 5, 5, 0},  // 71
    {"SETVALIGNCELL", "УСТАНОВИТЬВЕРТИКАЛЬНОЕВЫРАВНИВАНИЕЯЧЕЙКИ", 7, 4, 4, 0},  // 72
    {"GETRESVAL", "ДАТЬРЕЗЗНАЧ", 2, 3, 4, 0},  // 73
    {"EOFDBF", "EOFDBF", 6, 1, 1, 0},  // 74
    {"BOFDBF", "BOFDBF", 6, 1, 1, 0},  // 75
    {"SKIPDBF", "SKIPDBF", 6, 2, 2, 0},  // 76
    {"ЗНАЧТАРИФ", "EVALTARIF", 6, 1, 3, 0},  // 77
    {"ПЕНЯ", "СУМПЕНЯ", 6, 0, 0, 0},  // 78
    {"CALCULATEPENALTY", "РАСЧИТАТЬПЕНЮ", 6, 1, 1, 0},  // 79
    {"КОЛДОМПУ", "NUMBERHOMEMETERS", 6, 1, 1, 0},  // 80
    {"СУМДОМПУ", "SUMHOMEMETERS", 6, 1, 30, 0},  // 81
    {"ИДПРИБОРУЧЕТА", "IDCOUNT", 6, 2, 6, 0},  // 82
    {"СУМПЛАТУСЛ", "SUMPAIDSERVICES", 6, 0, 0, 0},  // 83
    {"ПОКАЗАНИЯДОМПУ", "ПОКАЗАНИЯДОМ", 6, 1, 3, 0},  // 84
    {"ИДУСЛУГИ", "IDSERVICE", 6, 2, 2, 0},  // 85
    {"ВЫБРАТЬШАБЛОН", "DEFTEMPLATE", 6, 1, 1, 0},  // 86
    {"SELFNAME", "СВОЯОРГ", 8, 0, 1, 0},  // 87
    {"FINDTABLE", "НАЙТИТАБЛИЦУ", 7, 1, 1, 0},  // 88
    {"INSERTROWSBELOW", "ДОБАВИТЬСТРОКИНИЖЕ", 7, 1, 2, 0},  // 89
    {"INSERTROWSABOVE", "ДОБАВИТЬСТРОКИВЫШЕ", 7, 1, 2, 0},  // 90
    {"COUNTROWS", "КОЛСТРОК", 7, 1, 1, 0},  // 91
    {"COUNTCOLS", "КОЛСТОЛБЦОВ", 7, 1, 1, 0},  // 92
    {"WRITEARCHIVE", "ЗАПИСАТЬАРХИВ", 6, 5, 5, 0},  // 93
    {"READARCHIVE", "ПРОЧИТАТЬАРХИВ", 6, 4, 5, 0},  // 94
    {"ADDARCHIVE", "ДОБАВИТЬАРХИВ", 6, 5, 5, 0},  // 95
    {"NAMEITEM", "ИМЯЭЛЕМЕНТА", 6, 2, 3, 0},  // 96
    {"ROOTITEM", "КОРЕНЬЭЛЕМЕНТА", 6, 2, 2, 0},  // 97
    {"INSERTCOLSLEFT", "ДОБАВИТЬСТОЛБЦЫСЛЕВА", 6, 1, 2, 0},  // 98
    {"INSERTCOLSRIGHT", "ДОБАВИТЬСТОЛБЦЫСПРАВА", 6, 1, 2, 0},  // 99
    {"SORTLIST", "СОРТИРОВАТЬСПИСОК", 6, 2, 2, 0},  // 100
    {"СЧЕТЧИКИНФО", "СНЯТИЕ", 6, 1, 5, 0},  // 101
    {"SORTROWSRESULT", "СОРТСТР", 6, 2, 2, 0},  // 102
    {"CODUSER", "CODWORKUSER", 6, 0, 0, 0},  // 103
    {"FINDRECORD", "НАЙТИЗАПИСЬ", 6, 3, 3, 0},  // 104
    {"SUCCESS", "УСПЕХ", 6, 0, 0, 0},  // 105
    {"LISTBYTEMPLATE", "СТРОКАПОМАСКЕ", 6, 2, 2, 0},  // 106
    {"SYSTEMENDOFMONTH", "ENDOFMONTH", 6, 0, 1, 0},  // 107
    {"SETMODE", "УСТАНОВИТЬРЕЖИМ", 1, 2, 2, 0},  // 108
    {"COLUMNSET", "КОЛОНКИУСТ", 6, 3, 3, 0},  // 109
    {"UPDATETABLE", "ОБНОВИТЬТАБЛИЦУ", 6, 1, 1, 0},  // 110
    {"OKSUMPAY", "OKСУМОПЛ", 6, 1, 1, 0},  // 111
    {"PAYSUBSERVICE", "ПЛАТПОДУСЛУГИ", 6, 1, 2, 0},  // 112
    {"RECCOUNTDBF", "RECCOUNTDBF", 6, 1, 1, 0},  // 113
    {"GETSETUPCLIENT", "SETUPCLIENT", 6, 1, 1, 0},  // 114
    {"TRANSLATE", "TRANS", 6, 1, 1, 0},  // 115
    {"RECNODBF", "RECNODBF", 6, 1, 1, 0},  // 116
    {"MEASURE", "MEASURE", 6, 1, 2, 0},  // 117
    {"SHOWPROGRESS", "PROGRESS", 6, 1, 2, 0},  // 118
    {"OPENDBF", "OPEN", 4, 2, 4, 0},  // 119
    {"CLOSEDBF", "CLOSE", 4, 1, 1, 0},  // 120
    {"ADDCOPYDIALOG", "ADDCOPYDIALOG", 4, 1, 1, 0},  // 121
    {"ZIP", "ZIP", 4, 2, 51, 0},  // 122
    {"TYPEFIELDDBF", "TYPEFIELDDBF", 2, 2, 2, 0},  // 123
    {"LENFIELDDBF", "LENFIELDDBF", 2, 2, 2, 0},  // 124
    {"READDBF", "READDBF", 2, 2, 2, 0},  // 125
    {"DECFIELDDBF", "DECFIELDDBF", 2, 2, 2, 0},  // 126
    {"GODBF", "GODBF", 2, 2, 2, 0},  // 127
    {"GOTOPDBF", "GOTOPDBF", 2, 1, 1, 0},  // 128
    {"GOBOTTOMDBF", "GOBOTTOMDBF", 2, 1, 1, 0},  // 129
    {"SEEKDBF", "SEEKDBF", 2, 2, 2, 0},  // 130
    {"SETFORMEDIT", "", 2, 1, 1, 0},  // 131
    {"LOCKDELETE", "", 2, 1, 1, 0},  // 132
    {"SETORDERDBF", "SETORDERDBF", 2, 2, 2, 0},  // 133
    {"SUMREGISTER", "SUMREG", 2, 2, 2, 0},  // 134
    {"ISSERVICESUM", "ISSERVICESUM", 2, 1, 1, 0},  // 135
    {"КОЛПОКПУ", "КОЛПОКСЧ", 6, 1, 1, 0},  // 136
    {"REPLACEVOLUME", "ЗАПИСАТЬОБЪЕМ", 6, 2, 3, 0},  // 137
    {"READVOLUME", "ЧИТАТЬОБЪЕМ", 6, 1, 2, 0},  // 138
    {"DELETESERVICESTR", "DELSERVSTR", 6, 2, 30, 0},  // 139
    {"REPLACESUM", "ЗАПИСАТЬСУММУ", 6, 2, 3, 0},  // 140
};

// The spreadsheet library.
const RawFunction kSpreadsheet[] = {
    {"CREATEXLS", "CREATEXLS", 1, 0, 30, 0},  // 0
    {"OPENXLS", "OPENXLS", 1, 1, 2, 0},  // 1
    {"SAVEXLS", "SAVEXLS", 1, 2, 3, 0},  // 2
    {"ADDSHEETXLS", "ADDSHEETXLS", 1, 2, 2, 0},  // 3
    {"SHOWXLS", "SHOWXLS", 1, 1, 1, 0},  // 4
    {"SETVALUECELLXLS", "SETVALUECELLXLS", 1, 5, 7, 0},  // 5
    {"SETFONTCELLXLS", "SETFONTCELLXLS", 1, 5, 11, 0},  // 6
    {"SETBACKGROUNDCELLXLS", "SETBACKGROUNDCELLXLS", 1, 5, 6, 0},  // 7
    {"SETBORDERCOLORCELLXLS", "SETBORDERCOLORCELLXLS", 1, 5, 6, 0},  // 8
    {"SETROTATIONCELLXLS", "SETROTATIONCELLXLS", 1, 5, 5, 0},  // 9
    {"SETFORMULACELLXLS", "SETFORMULACELLXLS", 1, 5, 5, 0},  // 10
    {"SETFORMATCELLXLS", "SETFORMATCELLXLS", 1, 5, 5, 0},  // 11
    {"SETHALIGNCELLXLS", "SETHALIGNCELLXLS", 1, 5, 5, 0},  // 12
    {"SETVALIGNCELLXLS", "SETVALIGNCELLXLS", 1, 5, 5, 0},  // 13
    {"SETWRAPCELLXLS", "SETWRAPCELLXLS", 1, 5, 5, 0},  // 14
    {"SETMERGECELLSXLS", "SETMERGECELLSXLS", 1, 6, 6, 0},  // 15
    {"SETUNMERGECELLSXLS", "SETUNMERGECELLSXLS", 1, 6, 6, 0},  // 16
    {"SETHEIGHTROWXLS", "SETHEIGHTROWXLS", 1, 4, 4, 0},  // 17
    {"SETFONTROWXLS", "SETFONTROWXLS", 1, 4, 10, 0},  // 18
    {"SETBACKGROUNDROWXLS", "SETBACKGROUNDROWXLS", 1, 4, 5, 0},  // 19
    {"SETBORDERCOLORROWXLS", "SETBORDERCOLORROWXLS", 1, 4, 5, 0},  // 20
    {"SETROTATIONROWXLS", "SETROTATIONROWXLS", 1, 4, 4, 0},  // 21
    {"SETFORMATROWXLS", "SETFORMATROWXLS", 1, 4, 4, 0},  // 22
    {"SETHALIGNROWXLS", "SETHALIGNROWXLS", 1, 4, 4, 0},  // 23
    {"SETVALIGNROWXLS", "SETVALIGNROWXLS", 1, 4, 4, 0},  // 24
    {"SETWRAPROWXLS", "SETWRAPROWXLS", 1, 4, 4, 0},  // 25
    {"SETWIDTHCOLUMNXLS", "SETWIDTHCOLUMNXLS", 1, 4, 4, 0},  // 26
    {"SETFONTCOLUMNXLS", "SETFONTCOLUMNXLS", 1, 4, 10, 0},  // 27
    {"SETBACKGROUNDCOLUMNXLS", "SETBACKGROUNDCOLUMNXLS", 1, 4, 5, 0},  // 28
    {"SETBORDERCOLORCOLUMNXLS", "SETBORDERCOLORCOLUMNXLS", 1, 4, 5, 0},  // 29
    {"SETROTATIONCOLUMNXLS", "SETROTATIONCOLUMNXLS", 1, 4, 4, 0},  // 30
    {"SETFORMATCOLUMNXLS", "SETFORMATCOLUMNXLS", 1, 4, 4, 0},  // 31
    {"SETHALIGNCOLUMNXLS", "SETHALIGNCOLUMNXLS", 1, 4, 4, 0},  // 32
    {"SETVALIGNCOLUMNXLS", "SETVALIGNCOLUMNXLS", 1, 4, 4, 0},  // 33
    {"SETWRAPCOLUMNXLS", "SETWRAPCOLUMNXLS", 1, 4, 4, 0},  // 34
    {"PAGESETUPORIENTATIONXLS", "PAGESETUPORIENTATIONXLS", 1, 3, 3, 0},  // 35
    {"PAGESETUPMARGINXLS", "PAGESETUPMARGINXLS", 1, 3, 6, 0},  // 36
    {"PAGESETUPHEADERMARGINXLS", "PAGESETUPHEADERMARGINXLS", 1, 3, 3, 0},  // 37
    {"PAGESETUPFOOTERMARGINXLS", "PAGESETUPFOOTERMARGINXLS", 1, 3, 3, 0},  // 38
    {"PAGESETUPHEADERXLS", "PAGESETUPHEADERXLS", 1, 3, 5, 0},  // 39
    {"PAGESETUPFOOTERXLS", "PAGESETUPFOOTERXLS", 1, 3, 5, 0},  // 40
    {"PAGESETUPSCALEXLS", "PAGESETUPSCALEXLS", 1, 3, 5, 0},  // 41
    {"PAGESETUPPRINTTITLEROWSXLS", "PAGESETUPPRINTTITLEROWSXLS", 1, 4, 4, 0},  // 42
    {"PAGESETUPFREEZEXLS", "PAGESETUPFREEZEXLS", 1, 4, 4, 0},  // 43
    {"PAGESETUPFREEZEXLS", "PAGESETUPFREEZEXLS", 1, 6, 6, 0},  // 44
    {"PAGESETUPPRINTGRIDXLS", "PAGESETUPPRINTGRIDXLS", 1, 3, 3, 0},  // 45
    {"PAGESETUPPRINTDRAFTXLS", "PAGESETUPPRINTDRAFTXLS", 1, 3, 3, 0},  // 46
    {"PAGESETUPPAGEBREAKSPREVIEWXLS", "PAGESETUPPAGEBREAKSPREVIEWXLS", 1, 3, 3, 0},  // 47
    {"PAGESETUPPAGEBREAKPREVIEWXLS", "PAGESETUPPAGEBREAKPREVIEWXLS", 1, 3, 3, 0},  // 48
    {"PAGESETUPSTARTPAGENUMXLS", "PAGESETUPSTARTPAGENUMXLS", 1, 3, 3, 0},  // 49
    {"PAGESETUPSTARTPAGENUMXLS", "PAGESETUPSTARTPAGENUMXLS", 1, 4, 4, 0},  // 50
    {"PAGESETUPPRINTBLACKANDWHITEXLS", "PAGESETUPPRINTBLACKANDWHITEXLS", 1, 3, 3, 0},  // 51
    {"PAGESETUPPRINTROWCOLLABELSXLS", "PAGESETUPPRINTROWCOLLABELSXLS", 1, 3, 3, 0},  // 52
    {"PAGESETUPCENTERHORIZONTALLYXLS", "PAGESETUPCENTERHORIZONTALLYXLS", 1, 3, 3, 0},  // 53
    {"PAGESETUPCENTERVERTICALLYXLS", "PAGESETUPCENTERVERTICALLYXLS", 1, 3, 3, 0},  // 54
    {"PAGESETUPFITPAGESHEIGHTXLS", "PAGESETUPFITPAGESHEIGHTXLS", 1, 3, 3, 0},  // 55
    {"PAGESETUPFITPAGESWIDTHXLS", "PAGESETUPFITPAGESWIDTHXLS", 1, 3, 3, 0},  // 56
    {"PAGESETUPFITPAGESWIDTHXLS", "PAGESETUPFITPAGESWIDTHXLS", 1, 3, 3, 0},  // 57
    {"SETIMAGECELLXLS", "SETIMAGECELLXLS", 1, 6, 7, 0},  // 58
    {"GETMAXROWXLS", "GETMAXROWXLS", 1, 2, 2, 0},  // 59
    {"SETHYPERLINKCELLXLS", "SETHYPERLINKCELLXLS", 1, 6, 6, 0},  // 60
    {"GETHEIGHTROWXLS", "GETHEIGHTROWXLS", 1, 3, 3, 0},  // 61
    {"COUNTSHEETSXLS", "COUNTSHEETSXLS", 1, 1, 1, 0},  // 62
    {"INSERTROWSXLS", "INSERTROWSXLS", 1, 3, 4, 0},  // 63
    {"DELETEROWSXLS", "DELETEROWSXLS", 1, 4, 4, 0},  // 64
    {"INSERTCOLUMNSXLS", "INSERTCOLUMNSXLS", 1, 3, 4, 0},  // 65
    {"DELETECOLUMNSXLS", "DELETECOLUMNSXLS", 1, 4, 4, 0},  // 66
    {"GETWIDTHCOLUMNXLS", "GETWIDTHCOLUMNXLS", 1, 3, 3, 0},  // 67
    {"SETCOMMENTCELLXLS", "SETCOMMENTCELLXLS", 1, 5, 9, 0},  // 68
    {"GETVALUECELLXLS", "GETVALUECELLXLS", 1, 4, 4, 0},  // 69
    {"CONVERTEXCEL", "CONVERTEXCEL", 1, 2, 3, 0},  // 70
};

// Turns a raw array into the table handed out to callers, keeping the order so that position i of
// the vector is row i of the array. Taking the array by reference lets the compiler deduce N from
// the rows themselves: adding a row needs no separate count and no end marker. With the general
// library N is 207, giving positions 0 to 206.
template <std::size_t N>
std::vector<TFunction> Build(const RawFunction (&raw)[N]) {
    std::vector<TFunction> out;
    // The final size is known, so one allocation is enough and no already converted strings have
    // to be moved while the vector grows.
    out.reserve(N);
    for (const RawFunction& r : raw) {
        // The braces fill TFunction by position, so the order here must follow the order of its
        // fields. Swapping the two argument counts, for instance, would compile without complaint,
        // as they have the same type. An empty second name becomes an empty QString, which is what
        // the lookups test for.
        out.push_back({QString::fromUtf8(r.name), QString::fromUtf8(r.name2), r.group, r.minArgs, r.maxArgs,
                       r.marked});
    }
    return out;
}

// Finds the row whose first or second name equals the whole word and returns its position, or -1
// when there is none. The scan goes from the top and stops at the first hit, so if two rows share
// a name, the one with the lower number answers. It serves the libraries that do not allow
// abbreviations; the general library has its own scan because its matching rule is looser.
int FindExact(const std::vector<TFunction>& table, const QString& word) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TFunction& f = table[i];
        // The test for an empty Name2 matters when the word itself is empty. Without it an empty
        // word would equal the missing second name of VARDATE and come back as accounting function
        // 0 instead of -1. The first name needs no such test because every row has one.
        if (f.Name == word || (!f.Name2.isEmpty() && f.Name2 == word)) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

// The table is built on the first call and then kept until the program ends, so the returned
// reference stays valid and later calls cost almost nothing. The language guarantees that a local
// static is initialised once even if several threads arrive together. The raw array holds only
// constants and is ready before any dynamic initialisation, so this may also be called while
// global objects of other files are being constructed.
const std::vector<TFunction>& GeneralFunctions() {
    static const std::vector<TFunction> table = Build(kGeneral);
    return table;
}

// A separate table with numbering of its own that again starts at 0. A number is meaningful only
// together with its library: 5 is NAMEENUM here, FILE in the general table and SETVALUECELLXLS in
// the spreadsheet table. Whoever keeps a found number must also keep which library it came from.
const std::vector<TFunction>& AccountingFunctions() {
    static const std::vector<TFunction> table = Build(kAccounting);
    return table;
}

// Built on the first request like the other two, so a program that never asks for the spreadsheet
// functions does not pay for converting their 71 rows.
const std::vector<TFunction>& SpreadsheetFunctions() {
    static const std::vector<TFunction> table = Build(kSpreadsheet);
    return table;
}

// Decides whether a word written in a script stands for a name. A word of four or more characters
// may be any beginning of the name, while a shorter one must be the whole name. So "SUBS" and
// "SUBST" stand for SUBSTR, but "SUB" does not, and "SUBSTRING" fails because it is longer than
// the name. The function judges one name only; which of several fitting names wins is settled by
// the scan in FindGeneralFunction.
bool FunctionNameMatches(const QString& word, const QString& name) {
    // An empty name has to be refused first: an empty word would otherwise equal it in the next
    // test, and the general lookup would answer with row 2, VAL, the first one lacking a second
    // name. The length comparison is a shortcut, as a longer word could not pass either test
    // below.
    if (name.isEmpty() || name.size() < word.size()) return false;
    // Lengths count QString characters, not UTF-8 bytes, so Cyrillic words follow the same limit:
    // "ГОД" has three and needs an exact match, "МЕСЯ" has four and abbreviates МЕСЯЦРУС. Exact
    // matching of short words also keeps "LOG" apart from LOG10, LOG2 and LOGN.
    if (word.size() < 4) return word == name;
    // The complete name passes here as well, since a text begins with itself. Nothing tells the
    // caller whether the match was full or abbreviated.
    return name.startsWith(word);
}

// Returns the first row that fits, not the best one, so the order of the table settles every
// ambiguous abbreviation. "GETF" and "GETFI" give GETFIELD, row 131, and only "GETFIL" reaches
// GETFILE, row 185. An exact name gets no preference either. DATE, row 19, is found under its own
// name because it stands above DATETIME and DATEOF; were one of those moved before it, the word
// "DATE" would select that one. A name that begins another name must therefore come earlier in the
// table.
int FindGeneralFunction(const QString& word) {
    const std::vector<TFunction>& table = GeneralFunctions();
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Both names of a row are tried before the next row, so a second name higher up beats a
        // first name further down: "LENG" finds LEN, row 40, through its second name LENGTH, and
        // never gets to LENGTHOFTIME, row 103. When choosing a new second name, check it against
        // the later rows too, because it can take over their abbreviations.
        if (FunctionNameMatches(word, table[i].Name) || FunctionNameMatches(word, table[i].Name2))
            return static_cast<int>(i);
    }
    return -1;
}

// Takes full names only: "BALANCE" and "САЛЬДО" both give 31, while "BALA" gives -1. Some words
// exist in the general library as well, such as REPLACE, which is row 201 there and the second
// name of row 13 here, so the result depends on which library is asked first.
int FindAccountingFunction(const QString& word) { return FindExact(AccountingFunctions(), word); }

// Many names here share long beginnings, as SETFONTCELLXLS, SETFONTROWXLS and SETFONTCOLUMNXLS do,
// and the whole word is needed to tell them apart. "CREATEXLS" gives 0, which is a valid number,
// so a caller has to compare with -1 and not test the result as true or false.
int FindSpreadsheetFunction(const QString& word) { return FindExact(SpreadsheetFunctions(), word); }
