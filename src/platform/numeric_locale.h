// The C library's numbers in the "C" form. A Qt application takes every locale category from the environment, so
// under ru_RU.UTF-8 a library that prints or reads numbers through the C library (the XML library the workbooks
// are written with) would write "0,5" where a file format wants "0.5", and read "0.5" as 0. The program's own
// texts keep the user's locale: Qt formats numbers by QLocale, not by the C library.
#pragma once

// Sets LC_NUMERIC to "C"; called once the application object exists (it sets the categories from the
// environment when it is made).
void UseCNumbers();
