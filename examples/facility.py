"""A facility location model: decide which plants to open and how to ship
from them so that every customer's demand is met at least fixed plus
transport cost.

Run: python examples/facility.py
"""
import rivovivir as pm
from rivovivir import PMR

plants, fixed_cost, capacity = pm.multidict({
    "Avon": [100, 50],
    "Bray": [85, 40],
    "Cole": [90, 60],
})

customers, demand = pm.multidict({"north": 20, "centre": 30, "south": 25})

# Cost of shipping one unit from a plant to a customer.
ship_cost = {
    ("Avon", "north"): 1, ("Avon", "centre"): 3, ("Avon", "south"): 4,
    ("Bray", "north"): 3, ("Bray", "centre"): 1, ("Bray", "south"): 2,
    ("Cole", "north"): 4, ("Cole", "centre"): 2, ("Cole", "south"): 1,
}


def solve():
    m = pm.Model("facility")
    open_ = m.addVars(plants, vtype=PMR.BINARY, name="open")
    ship = m.addVars(ship_cost.keys(), name="ship")
    m.setObjective(open_.prod(fixed_cost) + ship.prod(ship_cost), PMR.MINIMIZE)
    m.addConstrs((ship.sum("*", c) == demand[c] for c in customers), "demand")
    m.addConstrs((ship.sum(p, "*") <= capacity[p] * open_[p] for p in plants), "capacity")
    m.optimize()
    return m, open_, ship


if __name__ == "__main__":
    model, open_, ship = solve()
    if model.Status == PMR.OPTIMAL:
        print("Cost: %g" % model.ObjVal)
        opened = model.getAttr("X", open_)
        shipped = model.getAttr("X", ship)
        for p in plants:
            if opened[p] > 0.5:
                print("  open %s" % p)
                for c in customers:
                    if shipped[p, c] > 1e-6:
                        print("    %-6s %g" % (c, shipped[p, c]))
    else:
        print("No optimal solution; status %d" % model.Status)
