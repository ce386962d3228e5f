NAME earlier quadratic model
VARIABLES
    x 17 a+b x[0,1] 1e5
MAXIMIZE
    + x - 2 17 + 0.5 a+b + x * 17 + 0.5 17 * x - 1.5 a+b ^ 2 + 2 17 ^ 2 + 3.5
SUBJECT TO
   cap: + x + 1 17 - x[0,1] <= 4
   2nd: + 2 17 + 1 1e5 >= 1
   band: -1 <= + a+b + 3 x[0,1] <= 6
QUADRATIC CONSTRAINTS
   ball: + x + x ^ 2 - 2 17 * a+b <= 9
   no_products: + 1 17 - 1 1e5 >= -3
   QC2: + 0.5 x[0,1] ^ 2 = 2
BOUNDS
    -2 <= x <= 4
    0 <= 17 <= 3
    a+b free
    x[0,1] <= 10
    1 <= 1e5 <= 5
END
