#include "target/finders/fft.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "geometry/matrix.h"

namespace {

constexpr float TwoPi = 6.2831855f;
// Radix 3: cos and sin of 2 pi / 3.
constexpr float TauR = -0.5f;
constexpr float TauI = 0.8660254f;
// Radix 5: cos and sin of 2 pi / 5 and 4 pi / 5.
constexpr float TR11 = 0.309017f;
constexpr float TI11 = 0.95105654f;
constexpr float TR12 = -0.809017f;
constexpr float TI12 = 0.58778524f;

// The factor list lives after the 4n Singles of scratch and twiddles.
size_t FactorOffset(int32_t N) { return 4 * static_cast<size_t>(N); }

int32_t LoadFactorWord(const TComplexArray& Buffer, size_t SingleIndex) {
  int32_t Value;
  std::memcpy(&Value, reinterpret_cast<const char*>(Buffer.data()) + SingleIndex * 4, 4);
  return Value;
}
void StoreFactorWord(TComplexArray& Buffer, size_t SingleIndex, int32_t Value) {
  std::memcpy(reinterpret_cast<char*>(Buffer.data()) + SingleIndex * 4, &Value, 4);
}

inline TComplex Add(TComplex A, TComplex B) { return {A.Re + B.Re, A.Im + B.Im}; }
inline TComplex Sub(TComplex A, TComplex B) { return {A.Re - B.Re, A.Im - B.Im}; }
inline TComplex Scale(TComplex A, float S) { return {A.Re * S, A.Im * S}; }
// A times S * i.
inline TComplex MulI(TComplex A, float S) { return {-A.Im * S, A.Re * S}; }
// A times the twiddle W, whose sine part takes the direction's sign.
template <int Sign>
inline TComplex Twiddle(TComplex A, TComplex W) {
  const float Wi = Sign * W.Im;
  return {A.Re * W.Re - A.Im * Wi, A.Im * W.Re + A.Re * Wi};
}

// Y[j] = sum over m of A[m] * exp(Sign * 2 pi i * j * m / P).
template <int P, int Sign>
struct Butterfly;

template <int Sign>
struct Butterfly<2, Sign> {
  static void Run(const TComplex* A, TComplex* Y) {
    Y[0] = Add(A[0], A[1]);
    Y[1] = Sub(A[0], A[1]);
  }
};

template <int Sign>
struct Butterfly<3, Sign> {
  static void Run(const TComplex* A, TComplex* Y) {
    const TComplex T = Add(A[1], A[2]);
    const TComplex C = Add(A[0], Scale(T, TauR));
    const TComplex D = MulI(Sub(A[1], A[2]), Sign * TauI);
    Y[0] = Add(A[0], T);
    Y[1] = Add(C, D);
    Y[2] = Sub(C, D);
  }
};

template <int Sign>
struct Butterfly<4, Sign> {
  static void Run(const TComplex* A, TComplex* Y) {
    const TComplex T1 = Add(A[0], A[2]);
    const TComplex T2 = Sub(A[0], A[2]);
    const TComplex T3 = Add(A[1], A[3]);
    const TComplex T4 = MulI(Sub(A[1], A[3]), Sign);
    Y[0] = Add(T1, T3);
    Y[1] = Add(T2, T4);
    Y[2] = Sub(T1, T3);
    Y[3] = Sub(T2, T4);
  }
};

template <int Sign>
struct Butterfly<5, Sign> {
  static void Run(const TComplex* A, TComplex* Y) {
    const TComplex T1 = Add(A[1], A[4]);
    const TComplex T4 = Sub(A[1], A[4]);
    const TComplex T2 = Add(A[2], A[3]);
    const TComplex T3 = Sub(A[2], A[3]);
    const TComplex C2 = Add(A[0], Add(Scale(T1, TR11), Scale(T2, TR12)));
    const TComplex C3 = Add(A[0], Add(Scale(T1, TR12), Scale(T2, TR11)));
    const TComplex D2 = MulI(Add(Scale(T4, TI11), Scale(T3, TI12)), Sign);
    const TComplex D3 = MulI(Sub(Scale(T4, TI12), Scale(T3, TI11)), Sign);
    Y[0] = Add(A[0], Add(T1, T2));
    Y[1] = Add(C2, D2);
    Y[2] = Add(C3, D3);
    Y[3] = Sub(C3, D3);
    Y[4] = Sub(C2, D2);
  }
};

// One pass of the self-sorting transform: the input holds l1 groups of P
// runs of Ido elements; output run j of group k gets the butterfly of the
// group's runs, times the twiddles of run j (entry 0 of each is 1).
//   in  [i + Ido * (m + P * k)]     out [i + Ido * (k + l1 * j)]
template <int P, int Sign>
void RadixPass(int32_t Ido, int32_t L1, const TComplex* In, TComplex* Out, const TComplex* Wa) {
  const size_t Run = static_cast<size_t>(Ido);
  const size_t OutStride = Run * static_cast<size_t>(L1);
  for (int32_t K = 0; K < L1; ++K) {
    const TComplex* Group = In + Run * P * static_cast<size_t>(K);
    TComplex* Dest = Out + Run * static_cast<size_t>(K);
    for (size_t I = 0; I < Run; ++I) {
      TComplex A[P], Y[P];
      for (int M = 0; M < P; ++M) A[M] = Group[I + Run * M];
      Butterfly<P, Sign>::Run(A, Y);
      Dest[I] = Y[0];
      for (int J = 1; J < P; ++J) Dest[I + OutStride * J] = Twiddle<Sign>(Y[J], Wa[Run * (J - 1) + I]);
    }
  }
}

// Any odd radix: the group's DFT summed directly. The roots of unity are the
// first entries of the factor's twiddle runs, which FFTInit sets to
// exp(2 pi i * j / P) for radices above 5. Always ends in the output array.
template <int Sign>
bool GeneralPass(int32_t Ido, int32_t P, int32_t L1, const TComplex* In, TComplex* Out, const TComplex* Wa) {
  const size_t Run = static_cast<size_t>(Ido);
  const size_t OutStride = Run * static_cast<size_t>(L1);
  std::vector<TComplex> Roots(static_cast<size_t>(P)), A(static_cast<size_t>(P));
  Roots[0] = {1, 0};
  for (int32_t J = 1; J < P; ++J) Roots[J] = {Wa[Run * (J - 1)].Re, Sign * Wa[Run * (J - 1)].Im};
  for (int32_t K = 0; K < L1; ++K) {
    const TComplex* Group = In + Run * static_cast<size_t>(P) * static_cast<size_t>(K);
    TComplex* Dest = Out + Run * static_cast<size_t>(K);
    for (size_t I = 0; I < Run; ++I) {
      for (int32_t M = 0; M < P; ++M) A[M] = Group[I + Run * M];
      for (int32_t J = 0; J < P; ++J) {
        TComplex Y{0, 0};
        for (int32_t M = 0; M < P; ++M) {
          const TComplex R = Roots[(J * M) % P];
          Y = Add(Y, {A[M].Re * R.Re - A[M].Im * R.Im, A[M].Re * R.Im + A[M].Im * R.Re});
        }
        Dest[I + OutStride * J] = (J == 0 || I == 0) ? Y : Twiddle<Sign>(Y, Wa[Run * (J - 1) + I]);
      }
    }
  }
  return true;
}

template <int Sign>
void Transform(int32_t N, TComplex* Data, TComplexArray& Buffer) {
  if (N <= 1) return;
  if (Buffer.size() < 2 * static_cast<size_t>(N) + 15 || LoadFactorWord(Buffer, FactorOffset(N)) != N)
    throw std::invalid_argument("FFT: work buffer not initialised for this length");
  TComplex* Scratch = Buffer.data();
  const TComplex* Wa = Buffer.data() + N;
  const int32_t Nf = LoadFactorWord(Buffer, FactorOffset(N) + 1);
  int32_t L1 = 1;
  size_t Iw = 0;
  bool InScratch = false;
  for (int32_t F = 0; F < Nf; ++F) {
    const int32_t P = LoadFactorWord(Buffer, FactorOffset(N) + 2 + F);
    const int32_t L2 = P * L1;
    const int32_t Ido = N / L2;
    const TComplex* In = InScratch ? Scratch : Data;
    TComplex* Out = InScratch ? Data : Scratch;
    switch (P) {
      case 2: RadixPass<2, Sign>(Ido, L1, In, Out, Wa + Iw); InScratch = !InScratch; break;
      case 3: RadixPass<3, Sign>(Ido, L1, In, Out, Wa + Iw); InScratch = !InScratch; break;
      case 4: RadixPass<4, Sign>(Ido, L1, In, Out, Wa + Iw); InScratch = !InScratch; break;
      case 5: RadixPass<5, Sign>(Ido, L1, In, Out, Wa + Iw); InScratch = !InScratch; break;
      default:
        if (GeneralPass<Sign>(Ido, P, L1, In, Out, Wa + Iw)) InScratch = !InScratch;
    }
    L1 = L2;
    Iw += static_cast<size_t>(P - 1) * static_cast<size_t>(Ido);
  }
  if (InScratch) std::copy(Scratch, Scratch + N, Data);
}

void ScaleRow(TComplexArray& Row) {
  const float S = 1.0f / static_cast<float>(Row.size());
  for (TComplex& C : Row) C = Scale(C, S);
}

bool IsZeroRow(const TComplexArray& Row) {
  return std::all_of(Row.begin(), Row.end(), [](const TComplex& C) { return C.Re == 0 && C.Im == 0; });
}

template <bool Inverse>
void TransformRow(TComplexArray& Row, TComplexArray& Buffer) {
  if constexpr (Inverse) IFFTRow(Row, Buffer);
  else FFTRow(Row, Buffer);
}

// Rows, then the first Columns columns, in place. The transform of an
// all-zero row is zero, so such rows (the padding of a small matrix) are
// left as they are. Columns go through contiguous copies a block at a time,
// which keeps both sides in cache without transposing the whole matrix.
template <bool Inverse>
void Transform2D(TComplexMatrix& M, int32_t Columns) {
  const int32_t W = Width(M), H = Height(M);
  if (W == 0 || H == 0) return;
  TComplexArray Buffer;
  FFTWorkBuffer(Buffer, W);
  for (TComplexArray& Row : M)
    if (!IsZeroRow(Row)) TransformRow<Inverse>(Row, Buffer);
  FFTWorkBuffer(Buffer, H);
  constexpr int32_t Block = 16;
  std::vector<TComplexArray> Cols(Block, TComplexArray(static_cast<size_t>(H)));
  const int32_t Last = std::min(Columns, W);
  for (int32_t X0 = 0; X0 < Last; X0 += Block) {
    const int32_t N = std::min(Block, Last - X0);
    for (int32_t Y = 0; Y < H; ++Y) {
      const TComplex* Src = M[Y].data() + X0;
      for (int32_t B = 0; B < N; ++B) Cols[B][Y] = Src[B];
    }
    for (int32_t B = 0; B < N; ++B) TransformRow<Inverse>(Cols[B], Buffer);
    for (int32_t Y = 0; Y < H; ++Y) {
      TComplex* Dest = M[Y].data() + X0;
      for (int32_t B = 0; B < N; ++B) Dest[B] = Cols[B][Y];
    }
  }
}

}  // namespace

void FFTWorkBuffer(TComplexArray& Buffer, int32_t N) {
  Buffer.assign(2 * static_cast<size_t>(std::max(N, 0)) + 15, TComplex{});
  FFTInit(N, Buffer);
}

void FFTInit(int32_t N, TComplexArray& Buffer) {
  if (N <= 1) return;
  // Trial divisors 3, 4, 2, 5, then odd numbers from 7; each is divided out
  // as often as it goes, and a 2 always moves to the front.
  constexpr int32_t FirstTries[] = {3, 4, 2, 5};
  std::vector<int32_t> Factors;
  int32_t Rest = N;
  for (int32_t Try = 0, Divisor = 0; Rest != 1; ++Try) {
    Divisor = Try < 4 ? FirstTries[Try] : Divisor + 2;
    while (Rest % Divisor == 0) {
      Rest /= Divisor;
      if (Divisor == 2) Factors.insert(Factors.begin(), 2);
      else Factors.push_back(Divisor);
    }
  }
  const size_t Base = FactorOffset(N);
  StoreFactorWord(Buffer, Base, N);
  StoreFactorWord(Buffer, Base + 1, static_cast<int32_t>(Factors.size()));
  for (size_t F = 0; F < Factors.size(); ++F) StoreFactorWord(Buffer, Base + 2 + F, Factors[F]);

  // Twiddles: per factor P and run j = 1 .. P - 1, Ido + 1 values
  // exp(2 pi i * k * j * l1 / N), k = 0 .. Ido; each run's last value is
  // overwritten by the next run's first (1), except that for radices above 5
  // it is first copied into the run's own first slot: exp(2 pi i * j / P),
  // the root the general pass needs.
  TComplex* Wa = Buffer.data() + N;
  const float Argh = TwoPi / static_cast<float>(N);
  size_t Pos = 0;
  int32_t L1 = 1;
  for (int32_t P : Factors) {
    int32_t Ld = 0;
    const int32_t L2 = L1 * P;
    const int32_t Ido = N / L2;
    for (int32_t J = 1; J < P; ++J) {
      const size_t First = Pos;
      Wa[Pos] = {1, 0};
      Ld += L1;
      float Fi = 0;
      const float Argld = static_cast<float>(Ld) * Argh;
      for (int32_t K = 1; K <= Ido; ++K) {
        ++Pos;
        Fi += 1;
        const float Arg = Fi * Argld;
        Wa[Pos] = {std::cos(Arg), std::sin(Arg)};
      }
      if (P > 5) Wa[First] = Wa[Pos];
    }
    L1 = L2;
  }
}

std::vector<int32_t> FFTFactors(const TComplexArray& Buffer) {
  const int32_t N = static_cast<int32_t>((Buffer.size() - 15) / 2);
  if (N <= 1) return {};
  const size_t Base = FactorOffset(N);
  std::vector<int32_t> Factors(static_cast<size_t>(LoadFactorWord(Buffer, Base + 1)));
  for (size_t F = 0; F < Factors.size(); ++F) Factors[F] = LoadFactorWord(Buffer, Base + 2 + F);
  return Factors;
}

void FFTForward(int32_t N, TComplex* Data, TComplexArray& Buffer) { Transform<-1>(N, Data, Buffer); }
void FFTBackward(int32_t N, TComplex* Data, TComplexArray& Buffer) { Transform<1>(N, Data, Buffer); }

void FFTRow(TComplexArray& Row, TComplexArray& Buffer) {
  FFTForward(static_cast<int32_t>(Row.size()), Row.data(), Buffer);
}
TComplexArray FFTRow(const TComplexArray& Input, TComplexArray& Buffer) {
  TComplexArray Row = Input;
  FFTRow(Row, Buffer);
  return Row;
}
void IFFTRow(TComplexArray& Row, TComplexArray& Buffer) {
  FFTBackward(static_cast<int32_t>(Row.size()), Row.data(), Buffer);
  ScaleRow(Row);
}
TComplexArray IFFTRow(const TComplexArray& Input, TComplexArray& Buffer) {
  TComplexArray Row = Input;
  IFFTRow(Row, Buffer);
  return Row;
}

TComplexMatrix FFT2(TComplexMatrix Input) {
  Transform2D<false>(Input, Width(Input));
  return Input;
}
TComplexMatrix IFFT2(TComplexMatrix Input) {
  Transform2D<true>(Input, Width(Input));
  return Input;
}
void IFFT2Columns(TComplexMatrix& M, int32_t Columns) { Transform2D<true>(M, Columns); }
