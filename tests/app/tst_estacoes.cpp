// Several workstations on one server at once, each a process of its own
// (tools/estacao), held at the step that races until the test lets them go:
// nothing is lost in silence, every refusal reaches its user, and the stored
// figures agree with the stored weights.

#include "data/firebird/FbClient.h"
#include "report/StoredAnalysis.h"
#include "tests/support/TestDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <memory>

namespace {

using TestDb::scalar;

// One workstation process and what it printed.
class Estacao {
public:
    explicit Estacao(const QStringList &acao)
    {
        m_processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_processo.setProcessEnvironment(env);
        m_processo.start(QStringLiteral(ESTACAO_EXE), QStringList{TestDb::location()} + acao);
        m_pid = m_processo.processId();
    }
    // The process id, as the server knows the client.
    qint64 pid() const { return m_pid; }
    ~Estacao()
    {
        if (m_processo.state() != QProcess::NotRunning) {
            m_processo.kill();
            m_processo.waitForFinished();
        }
    }
    // Waits until it printed a line starting with inicio.
    bool espera(const QString &inicio)
    {
        for (int i = 0; i < 300; ++i) {
            le();
            for (const QString &l : m_linhas)
                if (l.startsWith(inicio))
                    return true;
            if (m_processo.state() == QProcess::NotRunning)
                return false;
            m_processo.waitForReadyRead(100);
        }
        return false;
    }
    void vai() { m_processo.write("vai\n"); }
    bool termina()
    {
        // It may have ended already, while the test waited on another.
        const bool ok = espera(QStringLiteral("fim")) &&
                        (m_processo.state() == QProcess::NotRunning || m_processo.waitForFinished(30000));
        le();
        return ok && m_processo.exitStatus() == QProcess::NormalExit && m_processo.exitCode() == 0;
    }
    QStringList mensagens() const
    {
        QStringList m;
        for (const QString &l : m_linhas)
            if (l.startsWith(QLatin1String("mensagem: ")))
                m << l.mid(10);
        return m;
    }
    const QStringList &linhas() const { return m_linhas; }

private:
    void le()
    {
        m_resto += m_processo.readAllStandardOutput();
        qsizetype fim;
        while ((fim = m_resto.indexOf('\n')) >= 0) {
            m_linhas << QString::fromUtf8(m_resto.left(fim));
            m_resto.remove(0, fim + 1);
        }
    }
    QProcess m_processo;
    qint64 m_pid = 0;
    QStringList m_linhas;
    QByteArray m_resto;
};

// Both held at their racing step, then let go together.
void juntas(Estacao &a, Estacao &b)
{
    QVERIFY2(a.espera(QStringLiteral("pronto")), qPrintable(a.linhas().join(QLatin1Char('\n'))));
    QVERIFY2(b.espera(QStringLiteral("pronto")), qPrintable(b.linhas().join(QLatin1Char('\n'))));
    a.vai();
    b.vai();
    QVERIFY2(a.termina(), qPrintable(a.linhas().join(QLatin1Char('\n'))));
    QVERIFY2(b.termina(), qPrintable(b.linhas().join(QLatin1Char('\n'))));
}

} // namespace

class TstEstacoes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The configuration the workstations read beside their program.
        QFile ini(QFileInfo(QStringLiteral(ESTACAO_EXE)).dir().filePath(QStringLiteral("VELTRAMO.INI")));
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(QByteArray("IP DO SERVIDOR CENTRAL.........................:").leftJustified(49, ' ') +
                  "127.0.0.1\r\n");
    }
    void init()
    {
        TestDb::reset();
        TestDb::capsuleFormula(4521);
        TestDb::exec({QStringLiteral("insert into ESTLOTE (CODIGO, LOTE, FORNECEDOR, LABORATORIO, DESCRICAO) values "
                                     "('1', 'L9', 'CAPS BRASIL', 'LAB', 'Capsula 0 Azul')")});
    }

    void twoWeighingTheSameFormula()
    {
        TestDb::weighing(1, QStringLiteral("01"), 4521, 1, 1, 250);
        // Both get the same identifier and capsule number, then post at once.
        Estacao a({QStringLiteral("pesa"), QStringLiteral("01"), QStringLiteral("4521"), QStringLiteral("1"),
                   QStringLiteral("251")});
        Estacao b({QStringLiteral("pesa"), QStringLiteral("01"), QStringLiteral("4521"), QStringLiteral("1"),
                   QStringLiteral("249")});
        juntas(a, b);
        // Both weights stored, nothing for either user to do.
        QCOMPARE(a.mensagens(), QStringList());
        QCOMPARE(b.mensagens(), QStringList());
        QCOMPARE(scalar(QStringLiteral("select count(*) from PESOMED")).toInt(), 3);
        QCOMPARE(scalar(QStringLiteral("select sum(PESO) from PESOMED")).toDouble(), 750.0);
        QCOMPARE(scalar(QStringLiteral("select count(distinct NUMCAP) from PESOMED")).toInt(), 3);
        QCOMPARE(scalar(QStringLiteral("select count(*) from RPESOMED")).toInt(), 1);
    }

    // Two workstations weigh the same formula at once, then each corrects its
    // capsule at once: the history holds every change of both, in order, each
    // with the process and connection that made it and the server's time.
    void historyOfBothWorkstations()
    {
        TestDb::weighing(1, QStringLiteral("01"), 4521, 1, 1, 250);
        const qint64 desde = scalar(QStringLiteral("select coalesce(max(ID_HISTPESO), 0) from HISTPESO")).toLongLong();
        Estacao a({QStringLiteral("pesa"), QStringLiteral("01"), QStringLiteral("4521"), QStringLiteral("1"),
                   QStringLiteral("251")});
        Estacao b({QStringLiteral("pesa"), QStringLiteral("01"), QStringLiteral("4521"), QStringLiteral("1"),
                   QStringLiteral("252")});
        juntas(a, b);
        const int capA = scalar(QStringLiteral("select NUMCAP from PESOMED where PESO = 251")).toInt();
        const int capB = scalar(QStringLiteral("select NUMCAP from PESOMED where PESO = 252")).toInt();
        QCOMPARE(QSet<int>({capA, capB}), QSet<int>({2, 3}));
        Estacao c({QStringLiteral("corrige"), QStringLiteral("01"), QStringLiteral("4521"), QStringLiteral("1"),
                   QString::number(capA), QStringLiteral("261")});
        Estacao d({QStringLiteral("corrige"), QStringLiteral("01"), QStringLiteral("4521"), QStringLiteral("1"),
                   QString::number(capB), QStringLiteral("262")});
        juntas(c, d);
        QCOMPARE(c.mensagens() + d.mensagens(), QStringList());

        // What each process wrote, by its process id: capsule, action, weight before and after.
        const QHash<qint64, QString> quem{{a.pid(), QStringLiteral("a")}, {b.pid(), QStringLiteral("b")},
                                          {c.pid(), QStringLiteral("c")}, {d.pid(), QStringLiteral("d")}};
        fb::Statement st(TestDb::admin().connection(),
                         QStringLiteral("select h.PID, h.NUMCAP, h.ACAO, p.ANTES, p.DEPOIS, h.DATAHORA, h.CONEXAO, "
                                        "h.PROGRAMA from HISTPESO h left join HISTPESO_CAMPOS(h.ID_HISTPESO, h.CAMPOS) "
                                        "p on 1 = 1 where h.ID_HISTPESO > %1 and h.TABELA = 'PESOMED' and p.CAMPO = "
                                        "'PESO' order by h.ID_HISTPESO")
                             .arg(desde));
        st.open();
        QStringList feito;
        QDateTime anterior;
        QSet<QString> conexoes;
        while (st.fetch()) {
            const QString processo = quem.value(st.value(0).toLongLong(), QStringLiteral("?"));
            feito << QStringLiteral("%1 %2 %3 %4>%5")
                         .arg(processo, st.value(1).toString(), st.value(2).toString(),
                              st.value(3).isNull() ? QStringLiteral("-") : QString::number(st.value(3).toDouble()),
                              QString::number(st.value(4).toDouble()));
            const QDateTime quando = st.value(5).toDateTime();
            QVERIFY(quando.isValid() && (anterior.isNull() || quando >= anterior));
            anterior = quando;
            conexoes << processo + st.value(6).toString();
            QVERIFY2(st.value(7).toString().endsWith(QLatin1String("estacao")), qPrintable(st.value(7).toString()));
        }
        // The two weighings in the order they were stored, then the two corrections.
        QCOMPARE(feito.size(), 4);
        QCOMPARE(QSet<QString>(feito.cbegin(), feito.cbegin() + 2),
                 QSet<QString>({QStringLiteral("a %1 INCLUSAO ->251").arg(capA),
                                QStringLiteral("b %1 INCLUSAO ->252").arg(capB)}));
        QCOMPARE(QSet<QString>(feito.cbegin() + 2, feito.cend()),
                 QSet<QString>({QStringLiteral("c %1 ALTERACAO 251>261").arg(capA),
                                QStringLiteral("d %1 ALTERACAO 252>262").arg(capB)}));
        QCOMPARE(conexoes.size(), 4);
    }

    void analysingWhileAnotherWeighs()
    {
        for (int i = 1; i <= 3; ++i)
            TestDb::weighing(i, QStringLiteral("01"), 4521, 1, i, 249 + i);
        // One has read the weights and is about to write its figures; the
        // other stores a fourth capsule meanwhile.
        Estacao a({QStringLiteral("analisa"), QStringLiteral("01"), QStringLiteral("4521"), QStringLiteral("1")});
        QVERIFY2(a.espera(QStringLiteral("pronto")), qPrintable(a.linhas().join(QLatin1Char('\n'))));
        Estacao b({QStringLiteral("pesa"), QStringLiteral("01"), QStringLiteral("4521"), QStringLiteral("1"),
                   QStringLiteral("252")});
        QVERIFY(b.espera(QStringLiteral("pronto")));
        b.vai();
        QVERIFY(b.termina());
        a.vai();
        QVERIFY(a.termina());
        // The analysis is refused with its reason (the weighings changed, or the
        // result record the other workstation created first), nothing of it written.
        QCOMPARE(a.mensagens().size(), 1);
        QVERIFY2(a.mensagens().first().startsWith(QStringLiteral("A análise não foi gravada")),
                 qPrintable(a.mensagens().first()));
        QCOMPARE(scalar(QStringLiteral("select count(*) from PESOMED")).toInt(), 4);
        QVERIFY(scalar(QStringLiteral("select QDECAPS from RPESOMED")).isNull());
        QCOMPARE(scalar(QStringLiteral("select count(*) from PESOMED where VARIACAOPESO is not null")).toInt(), 0);
        // Analysed again, the figures are those of the four weights stored.
        Estacao c({QStringLiteral("analisa"), QStringLiteral("01"), QStringLiteral("4521"), QStringLiteral("1")});
        QVERIFY(c.espera(QStringLiteral("pronto")));
        c.vai();
        QVERIFY(c.termina());
        QCOMPARE(c.mensagens(), QStringList());
        QCOMPARE(scalar(QStringLiteral("select QDECAPS from RPESOMED")).toInt(), 4);
        QCOMPARE(scalar(QStringLiteral("select PESOTOTAL from RPESOMED")).toDouble(),
                 scalar(QStringLiteral("select sum(PESO) from PESOMED")).toDouble());
    }

    void aResultRecordStoredByAnotherMeanwhileIsTakenOver_data()
    {
        QTest::addColumn<int>("salto");
        // The other one took the identifier this one read, or a later one.
        QTest::newRow("the same identifier") << 1;
        QTest::newRow("another identifier") << 7;
    }
    void aResultRecordStoredByAnotherMeanwhileIsTakenOver()
    {
        QFETCH(int, salto);
        for (int i = 1; i <= 3; ++i)
            TestDb::weighing(i, QStringLiteral("01"), 4521, 1, i, 249 + i);
        TestDb::exec({QStringLiteral("insert into RPESOMED (ID_RPESOMED, CHAVE, ESTACAO, NPEDIDO, NFORMULA) values "
                                     "(40, '010045211', '01', 4521, 2)")});
        // The formula has no result record when the analysis looks for one;
        // another workstation stores one before the analysis writes.
        Estacao a({QStringLiteral("analisa"), QStringLiteral("01"), QStringLiteral("4521"), QStringLiteral("1")});
        QVERIFY2(a.espera(QStringLiteral("pronto")), qPrintable(a.linhas().join(QLatin1Char('\n'))));
        TestDb::exec({QStringLiteral("insert into RPESOMED (ID_RPESOMED, CHAVE, ESTACAO, NPEDIDO, NFORMULA, "
                                     "DATA_EMISSAO) values (%1, '010045211', '01', 4521, 1, current_date)")
                          .arg(40 + salto)});
        a.vai();
        QVERIFY2(a.termina(), qPrintable(a.linhas().join(QLatin1Char('\n'))));
        // The analysis is written into that record: one record, no refusal.
        QCOMPARE(a.mensagens(), QStringList());
        QCOMPARE(scalar(QStringLiteral("select count(*) from RPESOMED where NFORMULA = 1")).toInt(), 1);
        QCOMPARE(scalar(QStringLiteral("select ID_RPESOMED from RPESOMED where NFORMULA = 1")).toInt(), 40 + salto);
        QCOMPARE(scalar(QStringLiteral("select QDECAPS from RPESOMED where NFORMULA = 1")).toInt(), 3);
        QCOMPARE(scalar(QStringLiteral("select PESOTOTAL from RPESOMED where NFORMULA = 1")).toDouble(), 753.0);
        QVERIFY(!scalar(QStringLiteral("select DATA_EMISSAO from RPESOMED where NFORMULA = 1")).isNull());
        QCOMPARE(scalar(QStringLiteral("select count(*) from PESOMED where VARIACAOPESO is not null")).toInt(), 3);
    }

    void aWeighingWaitsForTheAnalysisHoldingItsFormula_data()
    {
        QTest::addColumn<QString>("quando");
        // Where the analysis stops inside its transaction: in its writes,
        // before it checked the weighings; or at its commit, after the check.
        QTest::newRow("while it writes") << QStringLiteral("for PESOMED before update");
        QTest::newRow("at its commit") << QStringLiteral("on transaction commit");
    }
    void aWeighingWaitsForTheAnalysisHoldingItsFormula()
    {
        QFETCH(QString, quando);
        for (int i = 1; i <= 3; ++i)
            TestDb::weighing(i, QStringLiteral("01"), 4521, 1, i, 249 + i);
        TestDb::exec({QStringLiteral("insert into RPESOMED (ID_RPESOMED, CHAVE, ESTACAO, NPEDIDO, NFORMULA, "
                                     "DATA_EMISSAO) values (1, '010045211', '01', 4521, 1, current_date)"),
                      // The connection named in ESPERA stops there, inside the
                      // analysis's transaction, for as long as the test holds
                      // the row of ESPERA; PAUSAS counts the stops.
                      QStringLiteral("create table ESPERA (ID integer)"),
                      QStringLiteral("insert into ESPERA (ID) values (0)"),
                      QStringLiteral("create sequence PAUSAS"),
                      QStringLiteral("create trigger T_PAUSA %1 as declare N bigint; begin "
                                     "if (current_connection = (select ID from ESPERA) and exists(select 1 from "
                                     "RPESOMED where QDECAPS is not null)) then begin N = gen_id(PAUSAS, 1); "
                                     "update ESPERA set ID = ID; end end")
                          .arg(quando)});
        struct Remove {
            ~Remove()
            {
                try {
                    TestDb::admin().close();
                    TestDb::exec({QStringLiteral("drop trigger T_PAUSA"), QStringLiteral("drop table ESPERA"),
                                  QStringLiteral("drop sequence PAUSAS")});
                } catch (const std::exception &e) {
                    qWarning("%s", e.what());
                }
            }
        } remove;
        Estacao a({QStringLiteral("analisa"), QStringLiteral("01"), QStringLiteral("4521"), QStringLiteral("1")});
        QVERIFY2(a.espera(QStringLiteral("pronto")), qPrintable(a.linhas().join(QLatin1Char('\n'))));
        TestDb::exec({QStringLiteral("update ESPERA set ID = (select MON$ATTACHMENT_ID from MON$ATTACHMENTS where "
                                     "MON$REMOTE_PID = %1)")
                          .arg(a.pid())});
        auto espera = std::make_unique<fb::Transaction>(TestDb::admin().connection());
        fb::Statement(*espera, QStringLiteral("update ESPERA set ID = ID")).execute();
        Estacao b({QStringLiteral("pesa"), QStringLiteral("01"), QStringLiteral("4521"), QStringLiteral("1"),
                   QStringLiteral("255")});
        QVERIFY2(b.espera(QStringLiteral("pronto")), qPrintable(b.linhas().join(QLatin1Char('\n'))));
        a.vai();
        bool parada = false;
        for (int i = 0; i < 300 && !parada; ++i) {
            parada = scalar(QStringLiteral("select gen_id(PAUSAS, 0) from RDB$DATABASE")).toInt() > 0;
            if (!parada)
                QTest::qWait(100);
        }
        QVERIFY2(parada, qPrintable(a.linhas().join(QLatin1Char('\n'))));
        // The analysis holds the formula: the weighing posted meanwhile waits.
        b.vai();
        QTest::qWait(1500);
        QCOMPARE(scalar(QStringLiteral("select count(*) from PESOMED")).toInt(), 3);
        espera->rollback();
        espera.reset();
        QVERIFY2(a.termina(), qPrintable(a.linhas().join(QLatin1Char('\n'))));
        QVERIFY2(b.termina(), qPrintable(b.linhas().join(QLatin1Char('\n'))));
        // Stored once the analysis committed, nothing for its user to do.
        QCOMPARE(b.mensagens(), QStringList());
        QCOMPARE(scalar(QStringLiteral("select count(*) from PESOMED where PESO = 255")).toInt(), 1);
        // The analysis stands for the three weighings it checked, and the
        // fourth, stored after it, is plainly not among them.
        QCOMPARE(a.mensagens(), QStringList());
        QCOMPARE(scalar(QStringLiteral("select QDECAPS from RPESOMED")).toInt(), 3);
        QCOMPARE(scalar(QStringLiteral("select PESOTOTAL from RPESOMED")).toDouble(), 753.0);
        QCOMPARE(scalar(QStringLiteral("select count(*) from PESOMED where VARIACAOPESO is null")).toInt(), 1);
        // So the stored analysis reads as out of date, and is not printed as current.
        const StoredFigures figuras{scalar(QStringLiteral("select QDECAPS from RPESOMED")),
                                    scalar(QStringLiteral("select PESOTOTAL from RPESOMED")),
                                    scalar(QStringLiteral("select PESOMEDIO from RPESOMED"))};
        QList<StoredWeighing> pesagens;
        fb::Statement st(TestDb::admin().connection(),
                         QStringLiteral("select PESO, VARIACAOPESO from PESOMED order by NUMCAP"));
        st.open();
        while (st.fetch())
            pesagens.append({st.value(0), st.value(1)});
        QVERIFY(!analysisMatches(figuras, pesagens));
    }

    void twoRegisteringTheSameLot()
    {
        Estacao a({QStringLiteral("lote"), QStringLiteral("0012"), QStringLiteral("L9"), QStringLiteral("96,5")});
        Estacao b({QStringLiteral("lote"), QStringLiteral("0012"), QStringLiteral("L9"), QStringLiteral("97")});
        juntas(a, b);
        // One lot stored; the other user is told why theirs was not.
        QCOMPARE(scalar(QStringLiteral("select count(*) from PESCAVAZ where LOTE = 'L9'")).toInt(), 1);
        const QStringList todas = a.mensagens() + b.mensagens();
        QCOMPARE(todas.count(QStringLiteral("Procedimento concluído com sucesso!")), 1);
        QCOMPARE(todas.size(), 2);
        const double pesoMedio = scalar(QStringLiteral("select PESOMEDIO from PESCAVAZ where LOTE = 'L9'")).toDouble();
        QVERIFY(pesoMedio == 96.5 || pesoMedio == 97.0);
    }

    void eliminatingDuplicatesWhileAnotherEdits()
    {
        TestDb::exec({QStringLiteral("insert into PESCAVAZ (CODFORN, LOTE, TAMCAP, PESOMEDIO, P01) values "
                                     "('12', 'L5', '0', 90, 90)"),
                      QStringLiteral("insert into PESCAVAZ (CODFORN, LOTE, TAMCAP, PESOMEDIO, P01) values "
                                     "('0012', 'L5', '0', 91, 91)")});
        Estacao a({QStringLiteral("elimina")});
        Estacao b({QStringLiteral("edita"), QStringLiteral("0012"), QStringLiteral("L5"), QStringLiteral("95")});
        juntas(a, b);
        // The group is one lot afterwards, whichever came first; an edit that
        // could not be written was told to its user.
        QCOMPARE(scalar(QStringLiteral("select count(*) from PESCAVAZ where LOTE = 'L5'")).toInt(), 1);
        const bool editado = scalar(QStringLiteral("select count(*) from PESCAVAZ where LOTE = 'L5' and P01 = 95")).toInt() == 1;
        if (!editado)
            QVERIFY2(!b.mensagens().isEmpty(), qPrintable(b.linhas().join(QLatin1Char('\n')) + QStringLiteral("\n") +
                                                          a.linhas().join(QLatin1Char('\n')) + QStringLiteral("\n") +
                                                          scalar(QStringLiteral("select list(CODFORN || ':' || P01) from PESCAVAZ where LOTE = 'L5'")).toString()));
        QVERIFY(!a.mensagens().isEmpty());
    }

    void eliminatingDuplicatesKeepsWhatAnotherStoredSince_data()
    {
        QTest::addColumn<bool>("correcao");
        QTest::newRow("the first row corrected elsewhere") << true;
        QTest::newRow("the first row deleted elsewhere") << false;
    }
    void eliminatingDuplicatesKeepsWhatAnotherStoredSince()
    {
        QFETCH(bool, correcao);
        TestDb::exec({QStringLiteral("insert into PESCAVAZ (CODFORN, LOTE, TAMCAP, PESOMEDIO, P01) values "
                                     "('0012', 'L5', '0', 90, 90)"),
                      QStringLiteral("insert into PESCAVAZ (CODFORN, LOTE, TAMCAP, PESOMEDIO, P01) values "
                                     "('12', 'L5', '1', 91, 91)"),
                      QStringLiteral("insert into PESCAVAZ (CODFORN, LOTE, TAMCAP, PESOMEDIO, P01) values "
                                     "('12', 'L5', '2', 92, 92)")});
        // One has read the list; meanwhile the lot that stands first for the
        // group is corrected by another workstation, or deleted by one.
        Estacao a({QStringLiteral("elimina")});
        QVERIFY2(a.espera(QStringLiteral("pronto")), qPrintable(a.linhas().join(QLatin1Char('\n'))));
        if (correcao) {
            Estacao b({QStringLiteral("edita"), QStringLiteral("0012"), QStringLiteral("L5"), QStringLiteral("95")});
            QVERIFY(b.espera(QStringLiteral("pronto")));
            b.vai();
            QVERIFY2(b.termina(), qPrintable(b.linhas().join(QLatin1Char('\n'))));
            QCOMPARE(b.mensagens(), QStringList());
        } else {
            TestDb::exec({QStringLiteral("delete from PESCAVAZ where CODFORN = '0012'")});
        }
        a.vai();
        QVERIFY2(a.termina(), qPrintable(a.linhas().join(QLatin1Char('\n'))));
        // The group is one lot, the one the database held: the correction
        // stays, a deleted lot does not come back.
        QCOMPARE(scalar(QStringLiteral("select count(*) from PESCAVAZ where LOTE = 'L5'")).toInt(), 1);
        QCOMPARE(scalar(QStringLiteral("select CODFORN || '/' || TAMCAP || '/' || cast(P01 as integer) from PESCAVAZ "
                                       "where LOTE = 'L5'"))
                     .toString(),
                 correcao ? QStringLiteral("0012/0/95") : QStringLiteral("12/1/91"));
    }

    void eliminatingDuplicatesHoldsTheGroupItRead_data()
    {
        QTest::addColumn<QStringList>("outra");
        QTest::newRow("the lot that stands for the group corrected elsewhere")
            << QStringList{QStringLiteral("edita"), QStringLiteral("0012"), QStringLiteral("L5"), QStringLiteral("95")};
        QTest::newRow("the lot that stands for the group deleted elsewhere")
            << QStringList{QStringLiteral("exclui"), QStringLiteral("0012"), QStringLiteral("L5"), QStringLiteral("0")};
    }
    void eliminatingDuplicatesHoldsTheGroupItRead()
    {
        QFETCH(QStringList, outra);
        TestDb::exec({QStringLiteral("insert into PESCAVAZ (CODFORN, LOTE, TAMCAP, PESOMEDIO, P01) values "
                                     "('0012', 'L5', '0', 90, 90)"),
                      QStringLiteral("insert into PESCAVAZ (CODFORN, LOTE, TAMCAP, PESOMEDIO, P01) values "
                                     "('12', 'L5', '1', 91, 91)"),
                      // The connection named in ESPERA is held at each deletion of a
                      // lot for as long as the test holds the row of ESPERA.
                      QStringLiteral("create table ESPERA (ID integer)"),
                      QStringLiteral("insert into ESPERA (ID) values (0)"),
                      QStringLiteral("create trigger T_ESPERA for PESCAVAZ before delete as begin "
                                     "if (current_connection = (select ID from ESPERA)) then "
                                     "update ESPERA set ID = ID; end")});
        struct Remove {
            ~Remove()
            {
                try {
                    // No statement of the test's own connection may hold the table.
                    TestDb::admin().close();
                    TestDb::exec({QStringLiteral("drop trigger T_ESPERA"), QStringLiteral("drop table ESPERA")});
                } catch (const std::exception &e) {
                    qWarning("%s", e.what());
                }
            }
        } remove;
        Estacao a({QStringLiteral("elimina")});
        QVERIFY2(a.espera(QStringLiteral("pronto")), qPrintable(a.linhas().join(QLatin1Char('\n'))));
        // The collapse is the one held, after it read its group, at its first deletion.
        TestDb::exec({QStringLiteral("update ESPERA set ID = (select MON$ATTACHMENT_ID from MON$ATTACHMENTS where "
                                     "MON$REMOTE_PID = %1)")
                          .arg(a.pid())});
        QVERIFY(scalar(QStringLiteral("select ID from ESPERA")).toInt() > 0);
        auto espera = std::make_unique<fb::Transaction>(TestDb::admin().connection());
        fb::Statement(*espera, QStringLiteral("update ESPERA set ID = ID")).execute();
        // The other workstation has the lot on its screen.
        Estacao b(outra);
        QVERIFY2(b.espera(QStringLiteral("pronto")), qPrintable(b.linhas().join(QLatin1Char('\n'))));
        a.vai();
        bool parada = false;
        for (int i = 0; i < 300 && !parada; ++i) {
            parada = scalar(QStringLiteral("select count(*) from MON$STATEMENTS where MON$STATE = 1 and "
                                           "MON$SQL_TEXT containing 'delete from PESCAVAZ'"))
                         .toInt() > 0;
            if (!parada)
                QTest::qWait(100);
        }
        QVERIFY2(parada, qPrintable(a.linhas().join(QLatin1Char('\n'))));
        // Meanwhile the other one corrects or deletes the lot that stands for the group.
        b.vai();
        QTest::qWait(1000);
        espera->rollback();
        espera.reset();
        QVERIFY2(a.termina(), qPrintable(a.linhas().join(QLatin1Char('\n'))));
        QVERIFY2(b.termina(), qPrintable(b.linhas().join(QLatin1Char('\n'))));
        // Nothing lost in silence: the correction is stored and a deleted lot
        // stays deleted, or the other workstation was told that its own change
        // was not made.
        const QString todas = a.linhas().join(QLatin1Char('\n')) + QStringLiteral("\n--\n") +
                              b.linhas().join(QLatin1Char('\n'));
        const bool feito =
            outra.first() == QLatin1String("edita")
                ? scalar(QStringLiteral("select count(*) from PESCAVAZ where LOTE = 'L5' and P01 = 95")).toInt() == 1
                : scalar(QStringLiteral("select count(*) from PESCAVAZ where LOTE = 'L5' and P01 = 90")).toInt() == 0;
        const bool avisada = outra.first() == QLatin1String("edita") ? !b.mensagens().isEmpty()
                                                                     : b.mensagens().size() > 1;
        QVERIFY2(feito || avisada, qPrintable(todas));
        // The group is one lot, or its collapse was refused and said so.
        const int ficam = scalar(QStringLiteral("select count(*) from PESCAVAZ where LOTE = 'L5'")).toInt();
        QVERIFY2(ficam <= 1 || a.mensagens().filter(QStringLiteral("não foi eliminada")).size() == 1, qPrintable(todas));
    }

    void aLotChangedByAnotherWhileEdited()
    {
        TestDb::exec({QStringLiteral("insert into PESCAVAZ (CODFORN, LOTE, TAMCAP, PESOMEDIO, P01) values "
                                     "('0012', 'L5', '0', 90, 90)")});
        Estacao a({QStringLiteral("edita"), QStringLiteral("0012"), QStringLiteral("L5"), QStringLiteral("95")});
        QVERIFY2(a.espera(QStringLiteral("pronto")), qPrintable(a.linhas().join(QLatin1Char('\n'))));
        Estacao b({QStringLiteral("edita"), QStringLiteral("0012"), QStringLiteral("L5"), QStringLiteral("97")});
        QVERIFY(b.espera(QStringLiteral("pronto")));
        b.vai();
        QVERIFY(b.termina());
        a.vai();
        QVERIFY2(a.termina(), qPrintable(a.linhas().join(QLatin1Char('\n'))));
        // Told that another workstation changed it, not that the key may repeat.
        QCOMPARE(a.mensagens().size(), 1);
        QVERIFY2(a.mensagens().first().contains(QStringLiteral("foi alterado ou excluído em outra estação")),
                 qPrintable(a.mensagens().first()));
        QVERIFY(!a.mensagens().first().contains(QStringLiteral("chave duplicada")));
        QCOMPARE(scalar(QStringLiteral("select P01 from PESCAVAZ where LOTE = 'L5'")).toDouble(), 97.0);
    }
};

QTEST_GUILESS_MAIN(TstEstacoes)
#include "tst_estacoes.moc"
