// Running scripts in tests: an analyzer with its own variable, array and procedure tables, a step limit so a
// loop that never ends fails the test instead of hanging it, and a message recorder for the boxes a run shows.
#pragma once

#include "common/messages.h"
#include "platform/sql.h"
#include "support/recorders.h"
#include "script/analyzer.h"
#include "script/builtins.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

struct ScriptRunner {
    TVars vars;
    TArrays arrays;
    TProcs procs;
    TLexicalAnalyzer an;
    ScopedMessageRecorder rec;

    ScriptRunner() {
        an.Vars = &vars;
        an.Arrays = &arrays;
        an.Procs = &procs;
        an.StepLimit = 1000000;
    }

    // Compiles the text as a main script and runs it; compile and run errors leave as exceptions.
    Value Run(const QString& text) {
        an.Mode = 0;
        an.Compile(text);
        TOperList code;
        an.GetCode(code);
        return an.Run(code);
    }

    // Defines a procedure: the text holds "PROCEDURE name" (or FUNCTION), its declarations and body.
    // Register every procedure (AddProcedureName) before compiling ones that call it.
    void AddProcedureName(const QString& name) { procs.Add(ScriptUpper(name), QString(), false); }
    void DefineProcedure(const QString& name, const QString& text) {
        AddProcedureName(name);
        an.Mode = 2;
        const int n = an.Compile(text);
        procs.SetCode(ScriptUpper(name), an.Operations(), n - 1);
        an.Mode = 0;
    }

    // The message of the error a run ends with; empty when the run succeeds.
    QString RunError(const QString& text) {
        try {
            Run(text);
        } catch (const std::exception& e) {
            return ScriptErrorMessage(e);
        }
        return QString();
    }
};

// One script's result, for tables of cases.
inline Value RunScriptText(const QString& text) {
    ScriptRunner r;
    return r.Run(text);
}

// The scriptrun tool run on a script against the database of Params, with more arguments before the script's file
// ("--account", "101"): what it printed, standard output then errors.
inline QString RunScriptTool(const sql::ConnectParams& params, const QStringList& args, const QString& script) {
    QTemporaryDir dir;
    const QString path = dir.filePath("script.prg");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write ") + path;
    f.write(script.toUtf8());
    f.close();
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("BILLING_DB_PASSWORD", params.password);
    proc.setProcessEnvironment(env);
    const QString address =
        QStringLiteral("mysql://%1@%2:%3/%4").arg(params.user, params.host).arg(params.port).arg(params.database);
    proc.start(QStringLiteral(BILLING_BIN_DIR "/scriptrun"), QStringList{"--db", address} + args + QStringList{path});
    if (!proc.waitForFinished(240000)) return QStringLiteral("scriptrun did not finish");
    return QString::fromUtf8(proc.readAllStandardOutput()) + QString::fromUtf8(proc.readAllStandardError());
}
