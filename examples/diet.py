"""A diet model: choose amounts of foods that meet nutrition bounds at least cost.

Run: python examples/diet.py
"""
import rivovivir as pm
from rivovivir import PMR

categories, min_nutrition, max_nutrition = pm.multidict({
    "calories": [1800, 2200],
    "protein": [91, PMR.INFINITY],
    "fat": [0, 65],
    "sodium": [0, 1779],
})

foods, cost = pm.multidict({
    "hamburger": 2.49, "chicken": 2.89, "hot dog": 1.50, "fries": 1.89,
    "macaroni": 2.09, "pizza": 1.99, "salad": 2.49, "milk": 0.89, "ice cream": 1.59,
})

nutrition_values = {
    ("hamburger", "calories"): 410, ("hamburger", "protein"): 24, ("hamburger", "fat"): 26,
    ("hamburger", "sodium"): 730,
    ("chicken", "calories"): 420, ("chicken", "protein"): 32, ("chicken", "fat"): 10,
    ("chicken", "sodium"): 1190,
    ("hot dog", "calories"): 560, ("hot dog", "protein"): 20, ("hot dog", "fat"): 32,
    ("hot dog", "sodium"): 1800,
    ("fries", "calories"): 380, ("fries", "protein"): 4, ("fries", "fat"): 19,
    ("fries", "sodium"): 270,
    ("macaroni", "calories"): 320, ("macaroni", "protein"): 12, ("macaroni", "fat"): 10,
    ("macaroni", "sodium"): 930,
    ("pizza", "calories"): 320, ("pizza", "protein"): 15, ("pizza", "fat"): 12,
    ("pizza", "sodium"): 820,
    ("salad", "calories"): 320, ("salad", "protein"): 31, ("salad", "fat"): 12,
    ("salad", "sodium"): 1230,
    ("milk", "calories"): 100, ("milk", "protein"): 8, ("milk", "fat"): 2.5,
    ("milk", "sodium"): 125,
    ("ice cream", "calories"): 330, ("ice cream", "protein"): 8, ("ice cream", "fat"): 10,
    ("ice cream", "sodium"): 180,
}


def solve():
    m = pm.Model("diet")
    buy = m.addVars(foods, name="buy")
    m.setObjective(buy.prod(cost), PMR.MINIMIZE)
    m.addConstrs(
        (pm.quicksum(nutrition_values[f, c] * buy[f] for f in foods)
         == [min_nutrition[c], max_nutrition[c]] for c in categories), "_")
    m.optimize()
    return m, buy


if __name__ == "__main__":
    model, buy = solve()
    if model.Status == PMR.OPTIMAL:
        print("Cost: %g" % model.ObjVal)
        for f in foods:
            if buy[f].X > 1e-6:
                print("  %-10s %g" % (f, buy[f].X))
    else:
        print("No optimal solution; status %d" % model.Status)
