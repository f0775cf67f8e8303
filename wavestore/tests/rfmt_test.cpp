#include "wavestore/model/rfmt.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/assertion.h"
#include "mathkit/biquad.h"
#include "mathkit/simd.h"
#include "platform/base/exceptions.h"
#include "wavestore/files/wavestoremodule.h"
#include "wavestore/model/rfmtops.h"
#include "wavestore/model/sigrec.h"

namespace {

int g_rfmtReports = 0;
int CountRfmtReport(const char*, LONG, BOOL) {
  ++g_rfmtReports;
  return 0;
}

const UINT kSamples = 256;

// A recording of formatted records, channel c's sample at overall index n given by a function; records
// outside the recording are all zeros, as the callers supply them.
class Recording {
 public:
  Recording(int records, UINT channels, UINT samples, std::function<float(UINT, int)> signal)
      : m_zero(channels, samples) {
    m_zero.SetAll(0.0f);
    for (int r = 0; r < records; ++r) {
      auto rec = std::make_unique<CFmtSigRec>(channels, samples);
      for (UINT c = 0; c < channels; ++c)
        for (UINT i = 0; i < samples; ++i) rec->SetAt(c, i, signal(c, r * static_cast<int>(samples) + i));
      CSDateTime time;
      time.SetValue(1000.0 + r);
      rec->SetTime(time);
      m_records.push_back(std::move(rec));
    }
  }
  CFmtSigRec* Get(int r) {
    return r >= 0 && r < static_cast<int>(m_records.size()) ? m_records[static_cast<size_t>(r)].get() : &m_zero;
  }

  // Evaluates record r the way the callers do: the whole window, or only the record entering it.
  void Eval(CCReformater& rf, int r, int full, CFmtSigRec* out) {
    std::vector<CFmtSigRec*> window;
    if (full) {
      for (int k = rf.GetFirstRecOfs(); k <= rf.GetLastRecOfs(); ++k) window.push_back(Get(r + k));
    } else {
      window.push_back(Get(r + rf.GetLastRecOfs()));
    }
    rf.Eval(window.data(), out, full);
  }

 private:
  CFmtSigRec m_zero;
  std::vector<std::unique_ptr<CFmtSigRec>> m_records;
};

class Formula : public ::testing::Test {
 protected:
  void SetUp() override {
    g_rfmtReports = 0;
    m_previous = KvtSetAssertHook(&CountRfmtReport);
  }
  void TearDown() override { KvtSetAssertHook(m_previous); }

  // C3 and C4 against A2 (C4 against c4Reference), 256 samples per record at 256 Hz, type 1, unit 1.
  static void AddC3C4(CCReformater& rf, const char* c4Reference = "A2") {
    rf.AddInput("C3", "A2", kSamples, 256, 1, 1);
    rf.AddInput("C4", c4Reference, kSamples, 256, 1, 1);
  }

  // Fills the reformatter with C3, C4 and the outputs (label, formula), compiles it and makes its output
  // record; null when the compile fails.
  static std::unique_ptr<CFmtSigRec> CompileOutputs(CCReformater& rf,
                                                    std::initializer_list<std::pair<const char*, const char*>> outputs) {
    AddC3C4(rf);
    for (const auto& output : outputs) rf.AddOutput(output.first, output.second);
    if (!rf.Compile()) return nullptr;
    return std::unique_ptr<CFmtSigRec>(rf.CreateCompatibleFmtCapturon());
  }

  // Compiles one output over C3 and C4 and gives its values for record r of the recording.
  static std::vector<float> EvalOne(const char* formula, Recording& recording, int r) {
    CCReformater rf;
    std::unique_ptr<CFmtSigRec> out = CompileOutputs(rf, {{"OUT", formula}});
    EXPECT_TRUE(out) << formula << ": " << rf.GetCompileError();
    if (!out) return std::vector<float>(kSamples);
    recording.Eval(rf, r, 1, out.get());
    return std::vector<float>(out->GetAt(0), out->GetAt(0) + rf.GetSamplesRec(0));
  }

  KvtAssertHook m_previous = nullptr;
};

// The compiler's edge cases: one row per formula set, with the diagnostic (string id and its argument) of
// a refused one.
TEST_F(Formula, CompilerEdgeCases) {
  struct Case {
    const char* c4Reference;
    const char* global;  // "NAME=formula" or null
    const char* formula;
    UINT id;              // 0: compiles
    const char* message;  // the specific message after the prefix
  } cases[] = {
      {"A2", nullptr, "c3 - c4", 0, ""},
      {"A1", nullptr, "C3 - C4", 23446, "Alle Eing\xE4nge m\xFCssen die gleiche Referenz verwenden"},
      {"A2", nullptr, "C3 + 1.5E-2", 0, ""},
      {"A2", nullptr, "C3 + .5", 23444, "Unbekanntes Zeichen '.'"},
      {"A2", nullptr, "C3 +", 23452, "fehlender Operand"},
      {"A2", nullptr, "", 23452, "fehlender Operand"},
      {"A2", nullptr, "C3 C4", 23457, "Unvollst\xE4ndiger Ausdruck"},
      {"A2", nullptr, "(C3", 23443, "')' erwartet"},
      {"A2", nullptr, "2*-C3", 0, ""},
      {"A2", nullptr, "C3\t+ C4", 23444, "Unbekanntes Zeichen '\t'"},
      {"A2", nullptr, "C3 + XYZ", 23442, "Unbekannter Identifier 'XYZ'"},
      {"A2", nullptr, "FIR(C3,1,31,0,30)", 0, ""},
      {"A2", nullptr, "FIR(C3 1 31 0 30)", 0, ""},
      {"A2", nullptr, "FIR(C3,1,31,-30,0)", 23451, "Ung\xFCltiges Argument in Funktion 'FIR'"},
      {"A2", nullptr, "ABS(C3,C4)", 23443, "')' erwartet"},
      {"A2", nullptr, "ABS C3", 23443, "'(' erwartet"},
      {"A2", "G=5", "G + C3", 0, ""},
      {"A2", "G=5", "C3 + G", 23446, "Alle Eing\xE4nge m\xFCssen die gleiche Referenz verwenden"},
      {"A2", "A1=C3", "A1 - C4", 0, ""},
      {"A2", "G=G", "C3", 23442, "Unbekannter Identifier 'G'"},  // a global sees no globals, not even itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    CCReformater rf;
    AddC3C4(rf, c.c4Reference);
    if (c.global) {
      std::string g(c.global);
      rf.AddGlobal(g.substr(0, g.find('=')).c_str(), g.substr(g.find('=') + 1).c_str());
    }
    rf.AddOutput("Out", c.formula);
    const BOOL ok = rf.Compile();
    EXPECT_EQ(ok, c.id == 0 ? TRUE : FALSE);
    EXPECT_EQ(rf.GetCompileErrorId(), c.id);
    if (c.id != 0) {
      // The failing formula is named by its upper-cased function name, a global by its own.
      const char* owner = (c.global && c.id == 23442) ? "G" : "OUT";
      EXPECT_EQ(std::string(rf.GetCompileError()),
                std::string("Kompilieren nicht m\xF6glich [") + owner + "]:" + c.message);
      EXPECT_EQ(rf.GetNumChannels(), 0);  // a failure leaves the reformatter empty
    } else {
      EXPECT_STREQ(rf.GetCompileError(), "");
      EXPECT_EQ(rf.GetNumChannels(), 1);
    }
  }
  EXPECT_EQ(g_rfmtReports, 0);
}

// Nesting and chains beyond any montage's formulas are refused: the parser and the tree's Init, Eval and
// destruction go as deep as the formula and would exhaust the stack. Long plain formulas still compile.
TEST_F(Formula, FormulasOfTooManyTokensAreRefused) {
  const size_t deep = 200000;
  std::string chain;
  for (size_t i = 0; i < deep; ++i) chain += "C3+";
  for (const std::string& formula :
       {std::string(deep, '(') + "C3" + std::string(deep, ')'), std::string(deep, '-') + "C3", chain + "C3"}) {
    CCReformater rf;
    AddC3C4(rf);
    rf.AddOutput("OUT", formula.c_str());
    EXPECT_FALSE(rf.Compile());
    EXPECT_EQ(rf.GetCompileErrorId(), 23453u);
  }
  Recording rec(1, 2, kSamples, [](UINT, int) { return 1.0f; });
  std::string sum;
  for (int i = 0; i < 1000; ++i) sum += "C3+";
  EXPECT_EQ(EvalOne((sum + "C4").c_str(), rec, 0)[0], 1001.0f);
}

TEST_F(Formula, InvalidMacroNamesAreRefusedWithoutPrefix) {
  for (const char* name : {"A_1", "1A", "", "A-1"}) {
    SCOPED_TRACE(name);
    CCReformater rf;
    AddC3C4(rf);
    rf.AddGlobal(name, "C3");
    rf.AddOutput("OUT", "C3");
    EXPECT_FALSE(rf.Compile());
    EXPECT_EQ(rf.GetCompileErrorId(), 23456u);
    EXPECT_EQ(std::string(rf.GetCompileError()), std::string("Ung\xFCltiger Makroname '") + name + "'");
  }
}

TEST_F(Formula, ShadowingOfOperatorsAndGlobalsByInputs) {
  Recording rec(1, 3, kSamples, [](UINT c, int n) { return static_cast<float>(c * 1000 + n); });
  CCReformater rf;
  rf.AddInput("SUM", "A2", kSamples, 256, 1, 1);
  rf.AddInput("C3", "A2", kSamples, 256, 1, 1);
  rf.AddInput("C3", "A2", kSamples, 256, 1, 1);  // a second C3 is never reached
  rf.AddGlobal("C3", "5");                       // nor is a global of that name
  rf.AddOutput("A", "SUM * 2");
  rf.AddOutput("B", "C3");
  ASSERT_TRUE(rf.Compile()) << rf.GetCompileError();
  std::unique_ptr<CFmtSigRec> out(rf.CreateCompatibleFmtSigRec());
  rec.Eval(rf, 0, 1, out.get());
  EXPECT_EQ(out->GetAt(0, 10), 20.0f);
  EXPECT_EQ(out->GetAt(1, 10), 1010.0f);
}

TEST_F(Formula, ArithmeticGroupsLeftAndSignsBindTight) {
  const float kInf = std::numeric_limits<float>::infinity();
  Recording rec(1, 2, kSamples, [](UINT c, int n) { return c == 0 ? 3.0f : 0.5f + static_cast<float>(n % 3); });
  struct Case {
    const char* formula;
    float expected;
  } cases[] = {
      {"1-2-3", -4.0f}, {"8/2/2", 2.0f}, {"-2*C3", -6.0f}, {"2*-C3", -6.0f}, {"--C3", 3.0f},
      {"C3 + 1.5E-2", 3.015f}, {"1.", 1.0f}, {"1E", 1.0f}, {"2e+1", 20.0f}, {"+C3-(1+C3)*2", -5.0f},
      // Beyond the range of a double as of a float: an infinity, or 0.
      {"1E39", kInf}, {"1E400", kInf}, {"-1E400", -kInf}, {"1E-400", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    std::vector<float> v = EvalOne(c.formula, rec, 0);
    EXPECT_FLOAT_EQ(v[0], c.expected);
  }
  std::vector<float> division = EvalOne("C4/0", rec, 0);
  EXPECT_TRUE(std::isinf(division[0]));
}

TEST_F(Formula, NumbersAreReadIndependentlyOfTheLocale) {
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "German locale not generated";
  Recording rec(1, 2, kSamples, [](UINT, int) { return 4.0f; });
  std::vector<float> v = EvalOne("C3*0.25", rec, 0);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(v[0], 1.0f);
}

TEST_F(Formula, OutputPropertiesAndGetters) {
  CCReformater rf;
  rf.AddInput("C3", "a2", 128, 128, 7, 2);
  rf.AddOutput("k", "5");
  rf.AddOutput("x", "c3*2");
  ASSERT_TRUE(rf.Compile());
  EXPECT_EQ(rf.GetSamplesRec(0), 1u);
  EXPECT_EQ(rf.GetFrequency(0), 0u);
  EXPECT_EQ(rf.GetType(0), 0xFFFFu);
  EXPECT_EQ(rf.GetUnit(0), 0xFFFFu);
  EXPECT_EQ(rf.GetSamplesRec(1), 128u);
  EXPECT_EQ(rf.GetFrequency(1), 128u);
  EXPECT_EQ(rf.GetType(1), 7u);
  EXPECT_EQ(rf.GetUnit(1), 2u);
  // Compiling again starts from the formulas, not from what the first compile adopted.
  ASSERT_TRUE(rf.Compile());
  EXPECT_EQ(rf.GetSamplesRec(0), 1u);
  EXPECT_EQ(rf.GetUnit(0), 0xFFFFu);
  EXPECT_EQ(rf.GetSamplesRec(1), 128u);
  std::unique_ptr<CFmtSigRec> out(rf.CreateCompatibleFmtCapturon());
  ASSERT_EQ(out->GetNumChannels(), 2u);
  EXPECT_EQ(out->GetNumSamples(0), 1u);
  EXPECT_EQ(out->GetNumSamples(1), 128u);

  auto raisesInvalidArgument = [](auto call) {
    try {
      call();
    } catch (CInvalidArgException* e) {
      e->Delete();
      return true;
    }
    return false;
  };
  EXPECT_TRUE(raisesInvalidArgument([&] { rf.GetSamplesRec(2); }));
  EXPECT_EQ(g_rfmtReports, 0);
  EXPECT_TRUE(raisesInvalidArgument([&] { rf.GetFrequency(2); }));
  EXPECT_EQ(g_rfmtReports, 1);
}

TEST_F(Formula, InputWithoutSamplesIsRefused) {
  CCReformater rf;
  rf.AddInput("C3", "A2", 0, 256, 1, 1);
  rf.AddOutput("OUT", "5");
  EXPECT_FALSE(rf.Compile());
  EXPECT_EQ(g_rfmtReports, 1);
  EXPECT_EQ(rf.GetCompileErrorId(), 23453u);
  EXPECT_EQ(rf.GetNumChannels(), 0);
}

TEST_F(Formula, RecordOffsetsFollowLookBehindAndLookAhead) {
  struct Case {
    const char* formula;
    int first;
    int last;
  } cases[] = {
      {"C3 - C4", 0, 0},
      {"IIR(C3,1,2,0,30)", -1, 0},   // 256 samples of warm-up
      {"IIR(C3,1,3,0,30)", -2, 0},   // 384
      {"FIR(C3,1,31,0,30)", -1, 1},  // indices -31 to 286
      {"SUM(C3,0,0)", 0, 0},
      {"SUM(C3,2,2)", -1, 1},
      {"5", 0, 0},  // no input used: the unused inputs still give offset 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    CCReformater rf;
    AddC3C4(rf);
    rf.AddOutput("OUT", c.formula);
    ASSERT_TRUE(rf.Compile());
    EXPECT_EQ(rf.GetFirstRecOfs(), c.first);
    EXPECT_EQ(rf.GetLastRecOfs(), c.last);
  }
  CCReformater none;
  none.AddOutput("OUT", "5");
  ASSERT_TRUE(none.Compile());
  EXPECT_EQ(none.GetFirstRecOfs(), 0);
  EXPECT_EQ(none.GetLastRecOfs(), -1);
}

TEST_F(Formula, NameValidation) {
  struct Case {
    const char* name;
    BOOL global;
    BOOL electrode;
  } cases[] = {
      {"Fp1", TRUE, TRUE},        {"A1", TRUE, TRUE},          {"Zaehler12", TRUE, FALSE},
      {"ABCDEFGHIJ", TRUE, FALSE}, {"C3-A2", FALSE, FALSE},     {"A_1", FALSE, FALSE},
      {"1A", FALSE, FALSE},       {"", FALSE, FALSE},          {"$A", FALSE, FALSE},
      {"A B", FALSE, FALSE},      {"\xC4rm", TRUE, TRUE},      {"A~", FALSE, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CCReformater::ValidateGlobalName(c.name), c.global);
    EXPECT_EQ(CCReformater::ValidateElectrodeName(c.name), c.electrode);
  }
}

TEST_F(Formula, ReplaceNameInFormulaReplacesWholeTokens) {
  struct Case {
    const char* formula;
    const char* oldName;
    const char* newName;
    const char* expected;
  } cases[] = {
      {"FIR(c3,1,31,0,30)-C4", "C3", "C3x", "FIR(C3x,1,31,0,30)-C4"},
      {"C3X+C3", "C3", "P3", "C3X+P3"},
      {"  c3 * (C3/ c3x)", "c3", "Fp1", "  Fp1 * (Fp1/ c3x)"},
      {"C3+C4-C3", "C3", "", "+C4-"},
      {"G1+1.5E-2", "E", "X", "G1+1.5E-2"},
      {"C3", "C3", "C3C3", "C3C3"},  // scanning goes on after the inserted name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    CString formula(c.formula);
    ReplaceNameInFormula(formula, c.oldName, c.newName);
    EXPECT_STREQ(formula, c.expected);
  }
}

// A signal that tells records and samples apart.
float Ramp(UINT c, int n) { return static_cast<float>((c + 1) * ((n * 7) % 101)) - 50.0f; }

TEST_F(Formula, ContinuationGivesTheSameOutputAsFullEvaluation) {
  Recording rec(8, 2, kSamples, Ramp);
  auto build = [](CCReformater& rf) {
    AddC3C4(rf);
    rf.AddGlobal("AV", "(C3+C4)/2");
    rf.AddOutput("A", "C3 - AV");
    rf.AddOutput("B", "FIR(C3-C4,3,31,8,12)");
    rf.AddOutput("C", "SUM(C3,2,300) + ABS(-C4)");  // reaches two records ahead
    rf.AddOutput("D", "CMP(C3,0,20,1,0) * C3");
    rf.AddOutput("E", "SUM(C4-C3,3,5)");  // an operand whose range starts where the sum's reach does
    rf.AddOutput("F", "SUM(C4,200,200)");  // C4 reaches further back than C3: their buffers slide apart
    ASSERT_TRUE(rf.Compile()) << rf.GetCompileError();
  };
  CCReformater full;
  CCReformater continued;
  build(full);
  build(continued);
  ASSERT_EQ(full.GetLastRecOfs(), 2);
  std::unique_ptr<CFmtSigRec> a(full.CreateCompatibleFmtCapturon());
  std::unique_ptr<CFmtSigRec> b(continued.CreateCompatibleFmtCapturon());
  for (int r = 0; r < 9; ++r) {
    rec.Eval(full, r, 1, a.get());
    rec.Eval(continued, r, r == 0 ? 1 : 0, b.get());
    for (UINT c = 0; c < 6; ++c)
      for (UINT i = 0; i < kSamples; ++i) ASSERT_EQ(a->GetAt(c, i), b->GetAt(c, i)) << r << " " << c << " " << i;
    if (r < 8) {  // beyond the recording the caller's zero record carries no time
      EXPECT_DOUBLE_EQ(a->GetTime().GetValue(), 1000.0 + r);
      EXPECT_DOUBLE_EQ(b->GetTime().GetValue(), 1000.0 + r);
    }
  }
  EXPECT_EQ(g_rfmtReports, 0);
}

TEST_F(Formula, RecordsOutsideTheRecordingAreZeros) {
  Recording rec(2, 2, kSamples, Ramp);
  auto x = [](int n) { return n >= 0 && n < 2 * static_cast<int>(kSamples) ? Ramp(0, n) : 0.0f; };
  for (int r : {0, 1}) {
    std::vector<float> sum = EvalOne("SUM(C3,2,2)", rec, r);
    std::vector<float> fir = EvalOne("FIR(C3,2,31,0,0)", rec, r);  // the identity, over the same window
    for (int i = 0; i < static_cast<int>(kSamples); ++i) {
      const int n = r * static_cast<int>(kSamples) + i;
      float expected = 0.0f;
      for (int k = -2; k <= 2; ++k) expected += x(n + k);
      ASSERT_EQ(sum[static_cast<size_t>(i)], expected) << r << " " << i;
      ASSERT_EQ(fir[static_cast<size_t>(i)], x(n));
    }
  }
}

TEST_F(Formula, AbsCmpAndSumValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float values[] = {-3.5f, 0.0f, 100.0f, 100.5f, nan, 42.0f, -0.0f};
  Recording rec(1, 2, kSamples, [&](UINT, int n) { return values[n % 7]; });
  std::vector<float> abs = EvalOne("ABS(-C3)", rec, 0);
  std::vector<float> cmp = EvalOne("CMP(C3,0,100,1,0)", rec, 0);
  std::vector<float> sum = EvalOne("SUM(C3,0,0)", rec, 0);
  const float expectedCmp[] = {0, 1, 1, 0, 0, 1, 1};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    if (std::isnan(values[i])) {
      EXPECT_TRUE(std::isnan(abs[static_cast<size_t>(i)]));
      EXPECT_TRUE(std::isnan(sum[static_cast<size_t>(i)]));
    } else {
      EXPECT_EQ(abs[static_cast<size_t>(i)], std::fabs(values[i]));
      EXPECT_EQ(sum[static_cast<size_t>(i)], values[i]);
    }
    EXPECT_EQ(cmp[static_cast<size_t>(i)], expectedCmp[i]);
  }
}

TEST_F(Formula, OperatorArgumentsAreChecked) {
  struct Case {
    const char* formula;
    bool accepted;
  } cases[] = {
      {"CMP(C3,-1,1,0,1)", false},   {"CMP(C3,5,4,1,0)", false},    {"CMP(C3,4,4,1,0)", true},
      {"SUM(C3,2,1)", false},        {"SUM(C3,3,1)", false},        {"SUM(C3,(2),2)", false},
      {"SUM(C3,1,1)", true},         {"FIR(C3,2,32,0.5,0)", false}, {"FIR(C3,2,65,0.5,0)", false},
      {"FIR(C3,5,31,0.5,0)", false}, {"FIR(C3,0,31,0.5,0)", false}, {"FIR(C3,2,1,0.5,0)", true},
      {"FIR(C3,4,63,1,2)", true},    {"IIR(C3,1,11,0,30)", false},  {"IIR(C3,1,0,0,30)", false},
      {"IIR(C3,5,2,0,30)", false},   {"IIR(C3,2,10,0.5,0)", true},  {"IIR(C3,3,1,8,12)", true},
      // A reach beyond a million samples, or beyond a whole number, would overflow the index ranges.
      {"SUM(C3,3E9,3E9)", false},    {"SUM(C3,0,2147483000)", false},{"SUM(C3,1000000,1000000)", true},
      {"SUM(C3,0,1000001)", false},
      // A filter's type or length beyond the range of int is out of range like any other.
      {"FIR(C3,1E12,31,0,30)", false}, {"IIR(C3,2,1E12,0.5,0)", false}, {"FIR(C3,-1E12,31,0,30)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    CCReformater rf;
    AddC3C4(rf);
    rf.AddOutput("OUT", c.formula);
    EXPECT_EQ(rf.Compile(), c.accepted ? TRUE : FALSE);
    EXPECT_EQ(rf.GetCompileErrorId(), c.accepted ? 0u : 23451u);
  }
  EXPECT_EQ(g_rfmtReports, 0);
}

// An operator entered in lower case is found whatever case a formula writes it in (Windows-1252 rules).
TEST_F(Formula, UserOperatorNamesIgnoreCase) {
  Recording rec(1, 2, kSamples, Ramp);
  for (const char* formula : {"MYOP(-C3)", "myop(-C3)", "Gr\xF6\xDF" "e(-C3)", "GR\xD6\xDF" "E(-C3)"}) {
    SCOPED_TRACE(formula);
    CCReformater rf;
    AddC3C4(rf);
    rf.AddStandardUsrOps();
    rf.AddUsrOp("myop", RUNTIME_CLASS(CCAbsOp));
    rf.AddUsrOp("gr\xF6\xDF" "e", RUNTIME_CLASS(CCAbsOp));
    rf.AddOutput("OUT", formula);
    ASSERT_TRUE(rf.Compile()) << rf.GetCompileError();
    std::unique_ptr<CFmtSigRec> out(rf.CreateCompatibleFmtCapturon());
    rec.Eval(rf, 0, 1, out.get());
    EXPECT_EQ(out->GetAt(0, 7), std::fabs(Ramp(0, 7)));
  }
  EXPECT_EQ(g_rfmtReports, 0);
}

// The moving sum runs over the window; NaNs and infinities count while they are inside it and no longer.
TEST_F(Formula, SumFollowsItsWindow) {
  const float inf = std::numeric_limits<float>::infinity();
  auto signal = [&](UINT, int n) {
    if (n == 300) return std::numeric_limits<float>::quiet_NaN();
    if (n == 600) return inf;
    if (n == 620 || n == 700) return -inf;
    return Ramp(0, n) * 1.37f;
  };
  Recording rec(4, 2, kSamples, signal);
  auto x = [&](int n) { return n >= 0 && n < 4 * static_cast<int>(kSamples) ? signal(0, n) : 0.0f; };
  for (int r = 0; r < 4; ++r) {
    std::vector<float> sum = EvalOne("SUM(C3,7,40)", rec, r);
    for (int i = 0; i < static_cast<int>(kSamples); ++i) {
      const int n = r * static_cast<int>(kSamples) + i;
      float expected = 0.0f;
      float scale = 0.0f;
      for (int k = -7; k <= 40; ++k) {
        expected += x(n + k);
        scale += std::fabs(x(n + k));
      }
      if (std::isnan(expected)) {
        ASSERT_TRUE(std::isnan(sum[static_cast<size_t>(i)])) << n;
      } else if (std::isinf(expected)) {
        ASSERT_EQ(sum[static_cast<size_t>(i)], expected) << n;
      } else {
        ASSERT_NEAR(sum[static_cast<size_t>(i)], expected, 1e-6f * scale) << n;
      }
    }
  }
  // The largest reach, twice nested, compiles and sums the whole recording.
  Recording ones(2, 2, kSamples, [](UINT, int) { return 1.0f; });
  EXPECT_EQ(EvalOne("SUM(C3,1000000,1000000)", ones, 1)[0], 512.0f);
  // Each of the 512 ones at m is seen from 2000001 - |m - 5| inner windows around index 5.
  EXPECT_FLOAT_EQ(EvalOne("SUM(SUM(C3,1000000,1000000),1000000,1000000)", ones, 0)[5], 1023872226.0f);
}

// Ten records of a signal: DC, or DC plus a sine.
Recording Sine(float dc, float amplitude, float hz) {
  return Recording(10, 2, kSamples, [=](UINT, int n) {
    return dc + amplitude * std::sin(2.0f * 3.14159265f * hz * static_cast<float>(n) / 256.0f);
  });
}

float MaxAbs(const std::vector<float>& v) {
  float m = 0;
  for (float x : v) m = std::max(m, std::fabs(x));
  return m;
}

TEST_F(Formula, FirFiltersPassAndStopTheirBands) {
  Recording dc = Sine(1.0f, 0.0f, 0.0f);
  Recording alpha = Sine(0.0f, 1.0f, 10.0f);
  Recording fast = Sine(0.0f, 1.0f, 60.0f);
  Recording fastOnDc = Sine(1.0f, 1.0f, 60.0f);
  // Mid-recording, far from the zero-filled edges. A high-pass removes the DC and keeps 60 Hz.
  std::vector<float> highPass = EvalOne("FIR(C3,2,31,30,0)", fastOnDc, 5);
  std::vector<float> sine = EvalOne("C3-1", fastOnDc, 5);
  for (size_t i = 0; i < highPass.size(); ++i) ASSERT_NEAR(highPass[i], sine[i], 0.02f) << i;
  // The design is normalised over the taps evaluation uses: DC passes a low-pass and a band-stop whole and
  // is removed by a high-pass and a band-pass, also at a cut-off deep inside the sinc's main lobe.
  const struct {
    const char* formula;
    float gain;
  } dcCases[] = {
      {"FIR(C3,2,31,0.5,0)", 0.0f},
      {"FIR(C3,3,31,8,12)", 0.0f},
      {"FIR(C3,1,31,0,30)", 1.0f},
      {"FIR(C3,4,31,45,55)", 1.0f},
  };
  for (const auto& c : dcCases) {
    std::vector<float> out = EvalOne(c.formula, dc, 5);
    for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], c.gain, 1e-5f) << c.formula << " " << i;
  }
  // Away from the transition band the high-pass at 0.5 Hz keeps a 10 Hz sine at 0.93 of its amplitude.
  EXPECT_NEAR(MaxAbs(EvalOne("FIR(C3,2,31,0.5,0)", alpha, 5)), 0.93f, 0.01f);
  // The low-pass takes its cut-off from cut2, as the filter items carry it: DC passes, 60 Hz does not.
  std::vector<float> lowPassDc = EvalOne("FIR(C3,1,31,0,30)", dc, 5);
  EXPECT_NEAR(lowPassDc[100], 1.0f, 0.05f);
  EXPECT_LT(MaxAbs(EvalOne("FIR(C3,1,31,0,30)", fast, 5)), 0.1f);
  // The band-pass 8 to 12 Hz keeps alpha and removes DC.
  EXPECT_GT(MaxAbs(EvalOne("FIR(C3,3,31,8,12)", alpha, 5)), 0.65f);
  EXPECT_LT(MaxAbs(EvalOne("FIR(C3,3,31,8,12)", dc, 5)), 0.1f);

  CCFirOp fir;
  float type = 2, half = 31, cut1 = 0, cut2 = 0;
  EXPECT_TRUE(fir.SetArgValue(1, &type));
  EXPECT_TRUE(fir.SetArgValue(2, &half));
  fir.SetArgValue(3, &cut1);
  fir.SetArgValue(4, &cut2);
  fir.SetArgValue(0, new CCConstant(0));
  fir.Init(256, 256, 0, 255);
  EXPECT_EQ(fir.GetCoefficient(0), 1.0f);
  for (int j = 1; j <= 31; ++j) EXPECT_EQ(fir.GetCoefficient(j), 0.0f);
  EXPECT_EQ(g_rfmtReports, 0);
}

TEST_F(Formula, IirStartsFromRestAndSettles) {
  Recording dc = Sine(1.0f, 0.0f, 0.0f);
  // On the first record the low-pass starts from rest on the zero-filled record before it.
  std::vector<float> first = EvalOne("IIR(C3,1,2,0,30)", dc, 0);
  EXPECT_LT(first[0], 0.5f);
  EXPECT_NEAR(first[255], 1.0f, 0.01f);
  // Further in, the warm-up has settled it; a continued evaluation agrees with a restarted one.
  CCReformater full;
  CCReformater continued;
  std::unique_ptr<CFmtSigRec> a = CompileOutputs(full, {{"LP", "IIR(C3,1,2,0,30)"}, {"HP", "IIR(FIR(C3,2,31,0,0),2,2,1,0)"}});
  std::unique_ptr<CFmtSigRec> b =
      CompileOutputs(continued, {{"LP", "IIR(C3,1,2,0,30)"}, {"HP", "IIR(FIR(C3,2,31,0,0),2,2,1,0)"}});
  ASSERT_TRUE(a && b);
  for (int r = 0; r < 8; ++r) {
    dc.Eval(full, r, 1, a.get());
    dc.Eval(continued, r, r == 0 ? 1 : 0, b.get());
  }
  for (UINT i = 0; i < kSamples; ++i) {
    EXPECT_NEAR(a->GetAt(0, i), 1.0f, 1e-3f);
    EXPECT_NEAR(b->GetAt(0, i), a->GetAt(0, i), 1e-3f);
    EXPECT_NEAR(b->GetAt(1, i), 0.0f, 0.05f);
  }
}

// Above an IIR, a continued evaluation works on the continued filter output: a moving sum of it equals the
// sum of the filter output that another output of the same reformatter delivers.
TEST_F(Formula, OperatorsOverAContinuedIirSeeItsContinuedValues) {
  Recording rec(6, 2, kSamples, Ramp);
  CCReformater rf;
  std::unique_ptr<CFmtSigRec> out = CompileOutputs(rf, {{"A", "IIR(C3,1,2,0,30)"}, {"B", "SUM(IIR(C3,1,2,0,30),1,1)"}});
  ASSERT_TRUE(out);
  for (int r = 0; r < 6; ++r) {
    rec.Eval(rf, r, r == 0 ? 1 : 0, out.get());
    const float* a = out->GetAt(0);
    const float* b = out->GetAt(1);
    // The sum runs in double precision: equal to the float sum within rounding.
    for (UINT i = 1; i + 1 < kSamples; ++i) {
      const float scale = std::fabs(a[i - 1]) + std::fabs(a[i]) + std::fabs(a[i + 1]);
      ASSERT_NEAR(b[i], 0.0f + a[i - 1] + a[i] + a[i + 1], 1e-6f * scale) << r << " " << i;
    }
  }
}

// Noise that does not repeat within a recording, the same for every run.
float Noise(UINT c, int n) {
  const unsigned v = static_cast<unsigned>(n) * 2654435761u + (c + 1) * 40503u;
  return static_cast<float>((v >> 9) % 20001) / 100.0f - 100.0f;
}

// The outputs do not depend on how many threads compute them: bit for bit after jumps and while continuing,
// over more records than the buffers' room behind their windows holds, so that their values move back.
TEST_F(Formula, ThreadsGiveTheSameOutputBitForBit) {
  Recording rec(30, 2, kSamples, Noise);
  auto build = [](CCReformater& rf, UINT threads) {
    AddC3C4(rf);
    rf.SetThreads(threads);
    rf.AddGlobal("AV", "(C3+C4)/2");
    rf.AddGlobal("LP", "IIR(C4,1,4,0,30)");
    // A chain longer than one pass of the infix operators takes, and a global computed in parts per thread.
    std::string chain = "C3";
    for (int i = 1; i < 150; ++i) chain += (i % 3 == 0 ? "-C" : "+C") + std::to_string(3 + i % 2);
    rf.AddGlobal("CH", ("-(" + chain + ")/150").c_str());
    const char* formulas[] = {"C3-AV+CH",
                              "IIR(IIR(FIR(C3-C4,4,31,45,55),1,2,0,70),2,1,0.5,0)",
                              "FIR(C3,3,63,8,12)",
                              "SUM(C4-AV,300,600)",
                              "IIR(C3,3,3,8,12)*LP",
                              "ABS(CMP(C3,0,20,1,0)-LP)"};
    for (int i = 0; i < 24; ++i)
      rf.AddOutput(("O" + std::to_string(i)).c_str(), formulas[i % std::size(formulas)]);
    return rf.Compile();
  };
  CCReformater one, two, all;
  ASSERT_TRUE(build(one, 1) && build(two, 2) && build(all, 0)) << one.GetCompileError();
  std::unique_ptr<CFmtSigRec> a(one.CreateCompatibleFmtCapturon());
  std::unique_ptr<CFmtSigRec> b(two.CreateCompatibleFmtCapturon());
  std::unique_ptr<CFmtSigRec> c(all.CreateCompatibleFmtCapturon());
  for (int r = 0; r < 32; ++r) {
    const int full = r == 0 || r == 11 ? 1 : 0;
    const int record = r == 11 ? 20 : (r > 11 ? r + 9 : r);  // a jump to record 20 at step 11
    rec.Eval(one, record, full, a.get());
    rec.Eval(two, record, full, b.get());
    rec.Eval(all, record, full, c.get());
    for (UINT k = 0; k < 24; ++k) {
      ASSERT_EQ(0, std::memcmp(a->GetAt(k), b->GetAt(k), kSamples * sizeof(float))) << "record " << record << " output " << k;
      ASSERT_EQ(0, std::memcmp(a->GetAt(k), c->GetAt(k), kSamples * sizeof(float))) << "record " << record << " output " << k;
    }
  }
  EXPECT_EQ(g_rfmtReports, 0);
}

// The filter chains of a montage's outputs are filtered together where they are alike: every output gives,
// bit for bit, what a reformatter of that output alone gives, over a full evaluation, continuations, a jump
// and records beyond the recording. Among the outputs: chains of the display's three filters, one input
// leaving rest in the middle of a record while the others run, outputs without a chain or with a single
// filter between them, a chain of two filters and a chain of three whose middle filter differs.
TEST_F(Formula, OutputsFilteredTogetherEqualEachAlone) {
  const int records = 18;
  const auto signal = [](UINT c, int n) {
    return c == 0 && n < 5 * static_cast<int>(kSamples) + 37 ? 0.0f : Noise(c, n);
  };
  Recording rec(records, 6, kSamples, signal);
  std::vector<std::string> formulas;
  for (int i = 0; i < 12; ++i) {
    const std::string pair = "E" + std::to_string(i % 6) + "-E" + std::to_string((i + 1) % 6);
    formulas.push_back("IIR(IIR(IIR(" + pair + ",2,2,0.5,0),1," + (i == 9 ? "3" : "2") + ",0,70),4,5,48,52)");
  }
  formulas.insert(formulas.begin() + 3, "E1-E2");
  formulas.insert(formulas.begin() + 6, "IIR(IIR(E0,1,2,0,30),2,1,0.5,0)");
  formulas.insert(formulas.begin() + 8, "IIR(E3,1,2,0,30)");
  const auto build = [](CCReformater& rf, const std::vector<std::string>& outputs) {
    for (int c = 0; c < 6; ++c) rf.AddInput(("E" + std::to_string(c)).c_str(), "A2", kSamples, 256, 1, 1);
    rf.SetThreads(1);
    for (size_t i = 0; i < outputs.size(); ++i) rf.AddOutput(("O" + std::to_string(i)).c_str(), outputs[i].c_str());
    return rf.Compile();
  };
  CCReformater all;
  ASSERT_TRUE(build(all, formulas)) << all.GetCompileError();
  std::unique_ptr<CFmtSigRec> out(all.CreateCompatibleFmtCapturon());
  std::vector<std::unique_ptr<CCReformater>> alone;
  std::vector<std::unique_ptr<CFmtSigRec>> outs;
  for (const std::string& formula : formulas) {
    alone.push_back(std::make_unique<CCReformater>());
    ASSERT_TRUE(build(*alone.back(), {formula})) << formula;
    outs.emplace_back(alone.back()->CreateCompatibleFmtCapturon());
  }
  const int order[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 15, 16, 17, 18, 19};  // a jump to record 12
  for (size_t step = 0; step < std::size(order); ++step) {
    const int r = order[step];
    const int full = step == 0 || r != order[step - 1] + 1 ? 1 : 0;
    rec.Eval(all, r, full, out.get());
    for (size_t k = 0; k < formulas.size(); ++k) {
      rec.Eval(*alone[k], r, full, outs[k].get());
      for (UINT i = 0; i < kSamples; ++i)
        ASSERT_EQ(std::bit_cast<unsigned>(out->GetAt(static_cast<UINT>(k), i)),
                  std::bit_cast<unsigned>(outs[k]->GetAt(0, i)))
            << "record " << r << ", " << formulas[k] << ", sample " << i;
    }
  }
  EXPECT_EQ(g_rfmtReports, 0);
}

// Chains of infix operators (the sum of an average over many inputs) give, value by value, the floats of
// one operation at a time in their grouping, bit for bit, after a jump and while continuing.
TEST_F(Formula, InfixChainsGiveTheFloatsOfOneOperationAtATime) {
  Recording rec(6, 2, kSamples, Noise);
  CCReformater rf;
  // The third: a chain of 150 terms, longer than one pass over the values takes.
  std::string chain = "C3";
  for (int i = 1; i < 150; ++i) chain += std::string(i % 3 == 0 ? "-" : "+") + (i % 2 ? "C4" : "C3");
  std::unique_ptr<CFmtSigRec> out =
      CompileOutputs(rf, {{"AV", "(C3+C4+C3-C4+C3*C4)/5"}, {"MIX", "C3+C4-C3*C4/3+C4"}, {"LONG", chain.c_str()}});
  ASSERT_TRUE(out) << rf.GetCompileError();
  auto expected = [](UINT output, float a, float b) {
    float s = a + b;
    if (output == 2) {
      s = a;
      for (int i = 1; i < 150; ++i) s = i % 3 == 0 ? s - (i % 2 ? b : a) : s + (i % 2 ? b : a);
      return s;
    }
    if (output == 0) {
      s = s + a;
      s = s - b;
      const float p = a * b;
      s = s + p;
      return s / 5.0f;
    }
    const float p = a * b;
    const float t = p / 3.0f;
    s = s - t;
    return s + b;
  };
  for (int r = 0; r < 6; ++r) {
    rec.Eval(rf, r, r == 0 || r == 3 ? 1 : 0, out.get());
    for (UINT k = 0; k < 3; ++k) {
      for (UINT i = 0; i < kSamples; ++i) {
        const int n = r * static_cast<int>(kSamples) + static_cast<int>(i);
        ASSERT_EQ(out->GetAt(k, i), expected(k, Noise(0, n), Noise(1, n))) << "record " << r << " output " << k << " sample " << i;
      }
    }
  }
}

// The filter operators compute over blocks with vector instructions, on either kernel; they equal the
// scalar filters: IIR the filter's cascade one sample at a time from rest 128 n samples before the record,
// continued record by record; FIR the loop over its taps (read off its impulse response), bit for bit on
// the SSE2 kernel.
TEST_F(Formula, FilterOperatorsEqualTheScalarFilters) {
  Recording rec(8, 2, kSamples, Noise);
  struct Iir {
    const char* formula;
    int type, order;
    float cut1, cut2;
  };
  const Iir iirs[] = {{"IIR(C3,2,1,0.5,0)", 2, 1, 0.5f, 0}, {"IIR(C3,1,4,0,30)", 1, 4, 0, 30}, {"IIR(C3,3,3,8,12)", 3, 3, 8, 12}};
  Recording impulse(8, 2, kSamples, [](UINT, int n) { return n == 2 * static_cast<int>(kSamples) + 100 ? 1.0f : 0.0f; });
  for (bool avx2 : {false, true}) {
    mathkit_simd::AllowAvx2(avx2);
    for (const Iir& iir : iirs) {
      SCOPED_TRACE(std::string(iir.formula) + (avx2 ? " AVX2" : " SSE2"));
      CCReformater rf;
      std::unique_ptr<CFmtSigRec> out = CompileOutputs(rf, {{"OUT", iir.formula}});
      ASSERT_TRUE(out);
      CBiquad filter(iir.type, iir.order, 256.0f, iir.cut1, iir.cut2);
      filter.Init(0.0f);
      const int start = 3 * static_cast<int>(kSamples);
      for (int n = start - 128 * iir.order; n < start; ++n) filter.Filter(n < 0 ? 0.0f : Noise(0, n));
      for (int r = 3; r < 7; ++r) {
        rec.Eval(rf, r, r == 3 ? 1 : 0, out.get());
        for (UINT i = 0; i < kSamples; ++i) {
          const float expected = filter.Filter(Noise(0, r * static_cast<int>(kSamples) + static_cast<int>(i)));
          ASSERT_NEAR(out->GetAt(0, i), expected, 2e-3f) << "record " << r << " sample " << i;
        }
      }
    }
    SCOPED_TRACE(avx2 ? "FIR AVX2" : "FIR SSE2");
    const std::vector<float> response = EvalOne("FIR(C3,4,31,45,55)", impulse, 2);
    std::vector<float> h(32);
    for (int j = 0; j <= 31; ++j) {
      h[static_cast<size_t>(j)] = response[static_cast<size_t>(100 + j)];
      ASSERT_EQ(response[static_cast<size_t>(100 - j)], h[static_cast<size_t>(j)]) << "tap " << j;
    }
    const std::vector<float> filtered = EvalOne("FIR(C3,4,31,45,55)", rec, 2);
    for (UINT i = 0; i < kSamples; ++i) {
      const int n = 2 * static_cast<int>(kSamples) + static_cast<int>(i);
      float expected = h[0] * Noise(0, n);
      for (int j = 1; j <= 31; ++j) expected += h[static_cast<size_t>(j)] * (Noise(0, n - j) + Noise(0, n + j));
      if (avx2)
        ASSERT_NEAR(filtered[i], expected, 1e-4f * (1.0f + std::fabs(expected))) << "sample " << i;
      else
        ASSERT_EQ(filtered[i], expected) << "sample " << i;
    }
  }
  mathkit_simd::AllowAvx2(true);
  EXPECT_EQ(g_rfmtReports, 0);
}

// Filter operators applied one to the other's output (the display's low, high and notch filters; ten
// nested, more than one chain takes) continue record by record in chained block filters; bit for bit what
// each filter's block filtering gives in turn over the ranges the operators plan: each from rest 128 n
// samples before the range of the operator it feeds, on either kernel.
TEST_F(Formula, NestedFilterOperatorsEqualTheirFiltersInTurn) {
  struct Iir {
    int type, order;
    float cut1, cut2;
  };
  const std::vector<std::vector<Iir>> chains = {
      {{2, 2, 0.5f, 0}, {1, 2, 0, 70}, {4, 5, 48, 52}},
      {{2, 1, 0.5f, 0}, {1, 1, 0, 70}, {2, 1, 1, 0}, {1, 2, 0, 60}, {3, 1, 8, 12}, {2, 1, 0.3f, 0}, {1, 1, 0, 100},
       {4, 1, 45, 55}, {2, 2, 0.5f, 0}, {1, 1, 0, 90}},
  };
  Recording rec(8, 2, kSamples, Noise);
  const int start = 3 * static_cast<int>(kSamples);
  const int end = start + static_cast<int>(kSamples);  // of the first record evaluated
  auto input = [](int n) { return n < 0 ? 0.0f : Noise(0, n) - Noise(1, n); };
  for (bool avx2 : {false, true}) {
    mathkit_simd::AllowAvx2(avx2);
    for (const std::vector<Iir>& chain : chains) {
      SCOPED_TRACE(std::to_string(chain.size()) + (avx2 ? " filters, AVX2" : " filters, SSE2"));
      std::string formula = "C3-C4";
      for (const Iir& f : chain) {
        char text[64];
        std::snprintf(text, sizeof text, ",%d,%d,%g,%g)", f.type, f.order, f.cut1, f.cut2);
        formula = "IIR(" + formula + text;
      }
      CCReformater rf;
      std::unique_ptr<CFmtSigRec> out = CompileOutputs(rf, {{"OUT", formula.c_str()}});
      ASSERT_TRUE(out);
      // Innermost first, each with the first index of its range.
      std::vector<CBiquad> filters;
      std::vector<int> from(chain.size());
      int warmUp = 0;
      for (size_t k = chain.size(); k-- > 0;) {
        warmUp += 128 * chain[k].order;
        from[k] = start - warmUp;
      }
      for (const Iir& f : chain) filters.emplace_back(f.type, f.order, 256.0f, f.cut1, f.cut2);
      // The full evaluation: each filter over its own range, the next taking the part of its output in its
      // range; then each record through the filters in turn.
      std::vector<float> stage(static_cast<size_t>(end - from[0]));
      for (int n = from[0]; n < end; ++n) stage[static_cast<size_t>(n - from[0])] = input(n);
      for (size_t f = 0; f < chain.size(); ++f) {
        filters[f].Init(0.0f);
        filters[f].FilterBlock(stage.data() + (from[f] - from[0]), stage.data() + (from[f] - from[0]),
                               static_cast<size_t>(end - from[f]));
      }
      for (int r = 3; r < 7; ++r) {
        rec.Eval(rf, r, r == 3 ? 1 : 0, out.get());
        std::vector<float> expected(stage.end() - kSamples, stage.end());
        if (r > 3) {
          for (UINT i = 0; i < kSamples; ++i) expected[i] = input(r * static_cast<int>(kSamples) + static_cast<int>(i));
          for (CBiquad& f : filters) f.FilterBlock(expected.data(), expected.data(), expected.size());
        }
        for (UINT i = 0; i < kSamples; ++i) ASSERT_EQ(out->GetAt(0, i), expected[i]) << "record " << r << " sample " << i;
      }
    }
  }
  mathkit_simd::AllowAvx2(true);
  EXPECT_EQ(g_rfmtReports, 0);
}

TEST_F(Formula, InputUsedWithAndWithoutLookBehindFillsOneBuffer) {
  Recording rec(3, 2, kSamples, Ramp);
  CCReformater rf;
  std::unique_ptr<CFmtSigRec> out = CompileOutputs(rf, {{"A", "SUM(C3,300,300)"}, {"B", "C3"}});
  ASSERT_TRUE(out);
  EXPECT_EQ(rf.GetFirstRecOfs(), -2);
  EXPECT_EQ(rf.GetLastRecOfs(), 2);
  rec.Eval(rf, 1, 1, out.get());
  for (UINT i = 0; i < kSamples; ++i) ASSERT_EQ(out->GetAt(1, i), Ramp(0, static_cast<int>(kSamples + i)));
}

TEST_F(Formula, MismatchedOutputRecordIsReportedAndNotOverrun) {
  Recording rec(1, 2, kSamples, Ramp);
  CCReformater rf;
  ASSERT_TRUE(CompileOutputs(rf, {{"A", "C3"}, {"B", "C4"}}));
  const WORD counts[] = {10};
  CFmtSigRec small(1, counts);
  rec.Eval(rf, 0, 1, &small);
  EXPECT_EQ(g_rfmtReports, 2);  // channel count, then channel 0's sample count
  EXPECT_EQ(small.GetAt(0, 9), Ramp(0, 9));
}

TEST_F(Formula, NodesReportASecondInitAndEvalBeforeInit) {
  CCConstant constant(2.5f);
  constant.Eval(1);
  EXPECT_EQ(g_rfmtReports, 1);
  constant.Init(256, 4, 0, 3);
  EXPECT_EQ(constant.Eval(1)[3], 2.5f);
  constant.Init(256, 4, 0, 3);
  EXPECT_EQ(g_rfmtReports, 2);
}

}  // namespace
