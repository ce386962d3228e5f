"""A knapsack model: pack the items of greatest total value whose weight
fits the capacity.

Run: python examples/knapsack.py
"""
import rivovivir as pm
from rivovivir import PMR

items, weight, value = pm.multidict({
    "tent": [12, 4],
    "stove": [2, 2],
    "lamp": [1, 1],
    "rope": [1, 2],
    "food": [4, 10],
})
capacity = 15


def solve():
    m = pm.Model("knapsack")
    take = m.addVars(items, vtype=PMR.BINARY, name="take")
    m.setObjective(take.prod(value), PMR.MAXIMIZE)
    m.addConstr(take.prod(weight) <= capacity, "capacity")
    m.optimize()
    return m, take


if __name__ == "__main__":
    model, take = solve()
    if model.Status == PMR.OPTIMAL:
        print("Value: %g" % model.ObjVal)
        chosen = [i for i in items if take[i].X > 0.5]
        print("  packed: %s" % ", ".join(chosen))
        print("  weight: %g of %d" % (sum(weight[i] for i in chosen), capacity))
    else:
        print("No optimal solution; status %d" % model.Status)
