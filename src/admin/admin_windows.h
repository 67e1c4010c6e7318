// The administration editors in the program's window factory: "adminaccessedit" (a rights set) and
// "adminuseredit" (a user), each with the arguments Id and Mode as the object browser passes them.
#pragma once

class TDMform;

void RegisterAdminEditors(TDMform& dm);
