// Caption globals: the captions of frequently used language keys, loaded once after the database is
// chosen so that code building captions does not query the language table each time.
#pragma once

#include <QString>

// X(variable suffix, language key), in loading order.
#define BILLING_CAPTION_KEYS(X) \
    X(Add, "Add") \
    X(New, "New") \
    X(Copy, "Copy") \
    X(Edit, "Edit") \
    X(Delete, "Delete") \
    X(Find, "Find") \
    X(Filter, "Filter") \
    X(View, "View") \
    X(Select, "Select") \
    X(Error, "Error") \
    X(Code, "Code") \
    X(PersonalAccount, "PersonalAccount") \
    X(Name, "Name") \
    X(NameShort, "NameShort") \
    X(Author, "Author") \
    X(Caption, "Caption") \
    X(Table, "Table") \
    X(Group, "Group") \
    X(Alias, "Alias") \
    X(List, "List") \
    X(Date, "Date") \
    X(DateTime, "DateTime") \
    X(String, "String") \
    X(Numeric, "Numeric") \
    X(Logical, "Logical") \
    X(Font, "Font") \
    X(Background, "Background") \
    X(Comment, "Comment") \
    X(Type, "Type") \
    X(Model, "Model") \
    X(Command, "Command") \
    X(Object, "Object") \
    X(Prompt, "Prompt") \
    X(Visible, "Visible") \
    X(Enabled, "Enabled") \
    X(Ok, "Ok") \
    X(Save, "Save") \
    X(Help, "Help") \
    X(Cancel, "Cancel") \
    X(Close, "Close") \
    X(KeyExecute, "KeyExecute") \
    X(Expand, "Expand") \
    X(Turn, "Turn") \
    X(Common, "Common") \
    X(Done, "Done") \
    X(Items, "Items") \
    X(Item, "Item") \
    X(Description, "Description") \
    X(Properties, "Properties") \
    X(FormingReport, "FormingReport") \
    X(Report, "Report") \
    X(Top, "Top") \
    X(Left, "Left") \
    X(Bottom, "Bottom") \
    X(Right, "Right") \
    X(Width, "Width") \
    X(Height, "Height") \
    X(Page, "Page") \
    X(Decimal, "Decimal") \
    X(Format, "Format") \
    X(Center, "Center") \
    X(Company, "Company") \
    X(ListLocality, "ListLocality") \
    X(ListHouses, "ListHouses") \
    X(Sheet, "Sheet") \
    X(From, "From") \
    X(None, "None") \
    X(DateRange, "DateRange") \
    X(ErrorDateRange, "ErrorDateRange") \
    X(NumberRecords, "NumberRecords") \
    X(RequestTime, "RequestTime") \
    X(WrongDate, "WrongDate") \
    X(PersAcc, "PersAcc") \
    X(Up, "Up") \
    X(Down, "Down") \
    X(Year, "Year") \
    X(YearWhen, "YearWhen") \
    X(Month, "Month") \
    X(Value, "Value") \
    X(Volume, "Volume") \
    X(Forward, "Forward") \
    X(Back, "Back") \
    X(Identifier, "Identifier") \
    X(Subject, "Subject") \
    X(HalfYear, "HalfYear") \
    X(9months, "9months") \
    X(1Q, "1Q") \
    X(2Q, "2Q") \
    X(3Q, "3Q") \
    X(4Q, "4Q") \
    X(Begin, "Begin") \
    X(End, "End") \
    X(And, "And") \
    X(Or, "Or") \
    X(Day, "Day") \
    X(Substr, "Substr") \
    X(Exact, "Exact") \
    X(Service, "Service") \
    X(Price, "Price") \
    X(User, "User") \
    X(Folder, "Folder") \
    X(Attention, "Attention") \
    X(Clear, "Clear") \
    X(Results, "Results") \
    X(ResultsReport, "ResultsReport") \
    X(AlreadyExists, "AlreadyExists") \
    X(ReWrite, "ReWrite") \
    X(NotFound, "NotFound") \
    X(Password, "Password") \
    X(Icon, "Icon") \
    X(Text, "Text") \
    X(Amount, "Amount") \
    X(DeletedRecord, "DeletedRecord") \
    X(Information, "Information") \
    X(Address, "Address") \
    X(Flat, "Flat") \
    X(Balance, "Balance") \
    X(Total, "Total") \

#define BILLING_DECLARE_CAPTION(name, key) extern QString Cap##name;
BILLING_CAPTION_KEYS(BILLING_DECLARE_CAPTION)
#undef BILLING_DECLARE_CAPTION
extern QString CapFlatShort;

// Number of caption globals (the keys plus CapFlatShort).
constexpr int kCaptionCount = 119;

// Fills every caption global through Shell().GetLangItem. CapYearWhen is lower-cased; CapFlatShort is the
// first two letters of the lower-cased caption of "Flat" and a full stop.
void LoadCaptions();
// Empties every caption global.
void ClearCaptions();
