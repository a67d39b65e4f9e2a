// The built `lumo` as a process of a test: its data folders point into the
// test's own folder, and it is killed if a test leaves it running.
#pragma once

#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

#include "common/LumoProgramRun.h"

struct LumoProcessFixture : ::testing::Test {
    QTemporaryDir dir;
    QString base;  // where lumo keeps its files
    QProcess lumo;

    void SetUp() override
    {
        lumo.setProcessEnvironment(programtest::ProgramEnvironment(dir.path()));
        lumo.setProgram(LUMO_PROGRAM);
        base = dir.path() + "/Lumo/";
    }

    void TearDown() override
    {
        if (lumo.state() != QProcess::NotRunning) {
            lumo.kill();
            lumo.waitForFinished(5000);
        }
    }

    std::string Path(const QString& relative) const { return (base + relative).toStdString(); }

    // A loopback port nobody listens on (0 when none could be found).
    static quint16 FreePort()
    {
        QTcpServer free;
        return free.listen(QHostAddress::LocalHost, 0) ? free.serverPort() : 0;
    }

    // The configuration of a Lumo in the given communication mode on the given port.
    std::string ModeCfg(const std::string& mode, quint16 port) const
    {
        return "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><cfg><machine><version static=\"1\">"
               "<complex>3.0.0.0</complex></version><communicationMode>" +
               mode + "</communicationMode><port>" + std::to_string(port) + "</port>" +
               programtest::CfgFolders(base.toStdString()) + "</machine></cfg></lumo>\r\n";
    }
};
