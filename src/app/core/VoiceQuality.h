#pragma once
// An estimated mean opinion score (MOS, 1 to 4.5) of a voice call over the
// path the echoes took, from the ITU-T G.107 E-model with every parameter at
// its default except the three a ping measures:
//
//   d      = mean round trip / 2 + 2 J   (one-way delay plus a jitter buffer
//                                         holding twice the jitter J), in ms
//   Id     = 0.024 d + 0.11 (d - 177.3) H(d - 177.3)   (H: 0 below 0, else 1)
//   Ie,eff = 95 Ppl / (Ppl + 25.1)       (G.711 with packet-loss concealment:
//                                         Ie = 0, Bpl = 25.1; random loss,
//                                         BurstR = 1; Ppl the loss in percent)
//   R      = 93.2 - Id - Ie,eff          (93.2: Ro - Is at the defaults, A = 0)
//   MOS    = 1 for R < 0, 4.5 for R > 100, else
//            1 + 0.035 R + R (R - 60)(100 - R) 7e-6
//
// Id is the delay impairment's usual piecewise-linear fit for an echo-free
// path; the echo and noise terms stay at their defaults. Pure functions.

namespace harrowmark::app {

double RatingFactor(double MeanRoundTripMs, double JitterMs, double LossPercent);
double MosOfRating(double R);
double EstimatedMos(double MeanRoundTripMs, double JitterMs, double LossPercent);

}  // namespace harrowmark::app
